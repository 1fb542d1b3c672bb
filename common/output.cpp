#include "output.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform.h"

namespace talv {

namespace {

OutputCapture* g_pCapture = nullptr;
WinError g_nOutputError = kErrorSuccess;  // the first failed write of standard output

void note_output_failure() {
    if (g_nOutputError == kErrorSuccess) g_nOutputError = standard_output_error();
}

}  // namespace

OutputCapture::OutputCapture() : m_previous(g_pCapture) { g_pCapture = this; }

OutputCapture::~OutputCapture() { g_pCapture = m_previous; }

std::string OutputCapture::take() {
    std::string text;
    text.swap(m_text);
    return text;
}

void out_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (g_pCapture == nullptr) {
        if (std::vprintf(format, args) < 0) note_output_failure();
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
        g_pCapture->m_text.append(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(args);
}

int run_program(int (*entry)(int, const char* const*), int argc, char** argv) {
    prepare_standard_streams();
    const int exit_code = entry(argc, argv);
    if (std::fflush(stdout) != 0) note_output_failure();
    // A failed write that out_printf did not see leaves only the stream's error flag.
    if (g_nOutputError == kErrorSuccess && std::ferror(stdout) != 0) {
        g_nOutputError = kErrorWriteFault;
    }
    if (g_nOutputError == kErrorSuccess) return exit_code;
    std::fprintf(stderr, "Unable to write to standard output (Windows error %d)!\n",
                 static_cast<int>(g_nOutputError));
    return exit_code != 0 ? exit_code : static_cast<int>(g_nOutputError);
}

}  // namespace talv
