#include "output.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform.h"

namespace talv {

namespace {

OutputCapture* g_pCapture = nullptr;
OutputTee* g_pTee = nullptr;
WinError g_nOutputError = kErrorSuccess;  // the first failed write of standard output
thread_local bool t_bMuted = false;       // an OutputMute is alive on this thread

void note_output_failure() {
    if (g_nOutputError == kErrorSuccess) g_nOutputError = standard_output_error();
}

// At every print: a view fault's handler writes past the C library, so nothing printed before
// it may still wait in the stream's buffer (it would be lost, or come after the fault's words).
void flush_standard_output() {
    if (std::fflush(stdout) != 0) note_output_failure();
}

// A console takes the characters (its code page need not be UTF-8); a file or pipe the bytes
// as they are, so a log or a reader gets what the POSIX build prints.
void write_standard_output(std::string_view text) {
    if (standard_output_is_console()) {
        const WinError code = write_console(text);
        if (code != kErrorSuccess && g_nOutputError == kErrorSuccess) g_nOutputError = code;
    } else if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        note_output_failure();
    } else {
        flush_standard_output();
    }
}

}  // namespace

// Where printed text goes: the tee's sink as well, then the capture or standard output.
void emit_text(std::string_view text) {
    if (t_bMuted) return;
    if (g_pTee != nullptr && g_pCapture == g_pTee->m_outer_capture) g_pTee->m_sink(text);
    if (g_pCapture != nullptr) {
        g_pCapture->m_text.append(text);
    } else {
        write_standard_output(text);
    }
}

// Keeping the old flag lets an inner mute end without lifting the outer one.
OutputMute::OutputMute() : m_previous(std::exchange(t_bMuted, true)) {}

OutputMute::~OutputMute() { t_bMuted = m_previous; }

OutputCapture::OutputCapture() : m_previous(g_pCapture) { g_pCapture = this; }

OutputCapture::~OutputCapture() { (void)end(); }

std::string OutputCapture::end() {
    // Unlinks once only, so the destructor after an explicit end() leaves the list alone. If
    // end_every_capture() has emptied the list, the loop finds nothing to unlink.
    if (m_active) {
        m_active = false;
        // Unlinked where it is: the innermost capture, or one with captures opened inside it.
        for (OutputCapture** link = &g_pCapture; *link != nullptr; link = &(*link)->m_previous) {
            if (*link == this) {
                *link = m_previous;
                break;
            }
        }
    }
    return take();
}

void end_every_capture() { g_pCapture = nullptr; }

OutputTee::OutputTee(std::function<void(std::string_view)> sink)
    : m_sink(std::move(sink)), m_previous(g_pTee), m_outer_capture(g_pCapture) {
    g_pTee = this;
}

OutputTee::~OutputTee() { g_pTee = m_previous; }

std::string OutputCapture::take() {
    std::string text;
    text.swap(m_text);
    return text;
}

void out_printf(const char* format, ...) {
    if (t_bMuted) return;
    va_list args;
    va_start(args, format);
    if (g_pCapture == nullptr && g_pTee == nullptr && !standard_output_is_console()) {
        if (std::vprintf(format, args) < 0) {
            note_output_failure();
        } else {
            flush_standard_output();
        }
        va_end(args);
        return;
    }
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed > 0) {
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        emit_text(std::string_view(buffer.data(), static_cast<size_t>(needed)));
    }
    va_end(args);
}

void out_write(std::string_view text) {
    if (!text.empty()) emit_text(text);
}

void out_flush() { flush_standard_output(); }

int run_with_checked_output(int (*entry)(int, const char* const*), int argc, char** argv) {
    prepare_standard_streams();
    const int exit_code = entry(argc, argv);
    // Buffered text may fail only when flushed, so this comes before the checks.
    out_flush();
    // A failed write that out_printf did not see leaves only the stream's error flag.
    if (g_nOutputError == kErrorSuccess && std::ferror(stdout) != 0) {
        g_nOutputError = kErrorWriteFault;
    }
    if (g_nOutputError == kErrorSuccess) return exit_code;
    std::fprintf(stderr, "Unable to write to standard output (Windows error %d)!\n",
                 static_cast<int>(g_nOutputError));
    // An exit code of 0 with write error 112 returns 112; an exit code of 2 stays 2.
    return exit_code != 0 ? exit_code : static_cast<int>(g_nOutputError);
}

}  // namespace talv
