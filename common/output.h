// Everything the programs print goes through out_printf, so tests can capture it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#if defined(__GNUC__)
#define TALV_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define TALV_PRINTF(fmt, args)
#endif

namespace talv {

// printf to standard output, or to the active capture. What reaches standard output is flushed
// at once, so a view fault's words, written past the C library, come after it.
void out_printf(const char* format, ...) TALV_PRINTF(1, 2);

void emit_text(std::string_view text);  // out_printf's and out_write's one way out

// Writes text whole, NUL bytes included (a "%s" would stop at the first), where out_printf
// writes.
void out_write(std::string_view text);

// Writes out what standard output holds, so that what a program started now prints comes
// after it (a failure is noted as out_printf's are).
void out_flush();

// A program's whole run: its entry, then standard output flushed and checked. Output that
// could not be written (a full device, a closed or broken pipe) is said on standard error,
// the only place left, and turns a successful exit into the Windows code of the failure; a
// run that failed on its own keeps its code.
[[nodiscard]] int run_with_checked_output(int (*entry)(int, const char* const*), int argc,
                                          char** argv);

// Redirects out_printf into a string while it lives (captures nest; the innermost wins).
class OutputCapture {
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    const std::string& text() const { return m_text; }
    std::string take();
    // Stops capturing now rather than when it goes (captures opened inside it go on) and hands
    // back what it holds, unprinted: for words held back while others are worked out.
    std::string end();

private:
    friend void emit_text(std::string_view text);
    std::string m_text;
    OutputCapture* m_previous;
    bool m_active = true;
};

// Ends every capture open now, leaving what they hold unprinted, so what is printed next goes to
// standard output (and a log tee): for the last words of a process that ends right after them,
// when no capture would ever be read.
void end_every_capture();

// Drops what out_printf and out_write print on this thread while it lives: for a part of a job
// run on several threads, whose failure the job then reports in order on its own thread.
class OutputMute {
public:
    OutputMute();
    ~OutputMute();
    OutputMute(const OutputMute&) = delete;
    OutputMute& operator=(const OutputMute&) = delete;

private:
    bool m_previous;
};

// Hands a sink a copy of what out_printf prints while it lives, as it reaches the console (or a
// capture opened before the tee): a log beside the console. Tees nest; the innermost wins.
class OutputTee {
public:
    explicit OutputTee(std::function<void(std::string_view)> sink);
    ~OutputTee();
    OutputTee(const OutputTee&) = delete;
    OutputTee& operator=(const OutputTee&) = delete;

private:
    friend void emit_text(std::string_view text);
    std::function<void(std::string_view)> m_sink;
    OutputTee* m_previous;
    // Text held back by a capture opened after the tee is not printed (yet), so not copied.
    OutputCapture* m_outer_capture;
};

}  // namespace talv
