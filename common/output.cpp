#include "output.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

namespace talv {

namespace {

OutputCapture* g_pCapture = nullptr;
OutputTee* g_pTee = nullptr;

}  // namespace

OutputCapture::OutputCapture() : m_previous(g_pCapture) { g_pCapture = this; }

OutputCapture::~OutputCapture() { g_pCapture = m_previous; }

OutputTee::OutputTee(std::function<void(std::string_view)> sink)
    : m_sink(std::move(sink)), m_previous(g_pTee) {
    g_pTee = this;
}

OutputTee::~OutputTee() { g_pTee = m_previous; }

std::string OutputCapture::take() {
    std::string text;
    text.swap(m_text);
    return text;
}

void out_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (g_pCapture == nullptr && g_pTee == nullptr) {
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
        const std::string_view text(buffer.data(), static_cast<size_t>(needed));
        if (g_pTee != nullptr) g_pTee->m_sink(text);
        if (g_pCapture != nullptr) {
            g_pCapture->m_text.append(text);
        } else {
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
    }
    va_end(args);
}

}  // namespace talv
