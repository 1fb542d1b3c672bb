#include "view_fault.h"

#include <utility>

#include "output.h"

namespace talv {

namespace {
ViewFaultHook* g_pNewestHook = nullptr;
}

ViewFaultHook::ViewFaultHook(std::function<void()> last_words, When when)
    : m_last_words(std::move(last_words)), m_when(when), m_previous(g_pNewestHook) {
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
    // A capture open at the fault (a check holding a file's words) would never be read.
    end_every_capture();
    const auto run_hooks = [](ViewFaultHook::When when) {
        for (ViewFaultHook* hook = g_pNewestHook; hook != nullptr; hook = hook->m_previous) {
            if (hook->m_when == when && hook->m_last_words) hook->m_last_words();
        }
    };
    run_hooks(ViewFaultHook::When::BeforeFaultWords);
    out_printf("A view of \"%s\" failed at offset 0x%08llx: %s (Windows error %d)!\nAborting!\n",
               path, static_cast<unsigned long long>(offset), cause, static_cast<int>(code));
    out_flush();
    run_hooks(ViewFaultHook::When::AfterFaultWords);
    out_flush();
}

}  // namespace talv
