#include "view_fault.h"

#include <utility>

#include "output.h"

namespace talv {

namespace {
ViewFaultHook* g_pNewestHook = nullptr;
}

ViewFaultHook::ViewFaultHook(std::function<void()> last_words)
    : m_last_words(std::move(last_words)), m_previous(g_pNewestHook) {
    g_pNewestHook = this;
}

ViewFaultHook::~ViewFaultHook() {
    // Hooks end in the reverse order of their start, as scopes do; one that ends out of turn
    // is unlinked where it is.
    for (ViewFaultHook** link = &g_pNewestHook; *link != nullptr; link = &(*link)->m_previous) {
        if (*link == this) {
            *link = m_previous;
            break;
        }
    }
}

void say_view_fault(const char* path, std::uint64_t offset, WinError code) {
    const char* cause = code == kErrorDiskFull ? "the disk is full"
                                               : "the file could not be read or written";
    out_printf("A view of \"%s\" failed at offset 0x%08llx: %s (Windows error %d)!\nAborting!\n",
               path, static_cast<unsigned long long>(offset), cause, static_cast<int>(code));
    out_flush();
    for (ViewFaultHook* hook = g_pNewestHook; hook != nullptr; hook = hook->m_previous) {
        if (hook->m_last_words) hook->m_last_words();
    }
    out_flush();
}

}  // namespace talv
