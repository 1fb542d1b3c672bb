#include "output.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace talv {

namespace {

OutputCapture* g_pCapture = nullptr;

// The Windows build writes "\n" as it stands rather than as "\r\n", so both builds print the
// same bytes (a console shows either the same way).
void prepare_stdout() {
#if defined(_WIN32)
    static const bool once = [] {
        std::fflush(stdout);
        _setmode(_fileno(stdout), _O_BINARY);
        return true;
    }();
    (void)once;
#endif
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
        prepare_stdout();
        std::vprintf(format, args);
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

}  // namespace talv
