#include "output.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace talv {

namespace {

OutputCapture* g_pCapture = nullptr;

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
