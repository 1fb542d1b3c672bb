// A fault in a mapped view (a hole the disk cannot fill, a sector it cannot read) ends the run
// with words and a code instead of a signal. The backends catch the fault, release every file
// they hold and call say_view_fault; programs leave their last words here (talv-edition removes
// its draft and says so).
#pragma once

#include <cstdint>
#include <functional>

#include "win_error.h"

namespace talv {

// Last words run if a view fails while this lives; the newest run first. Each one flushes what
// it writes itself: the process ends right after them. Most come after the fault's own words;
// words a run holds back to print in order go out before them.
class ViewFaultHook {
public:
    enum class When { AfterFaultWords, BeforeFaultWords };
    explicit ViewFaultHook(std::function<void()> last_words, When when = When::AfterFaultWords);
    ~ViewFaultHook();
    ViewFaultHook(const ViewFaultHook&) = delete;
    ViewFaultHook& operator=(const ViewFaultHook&) = delete;

private:
    friend void say_view_fault(const char* path, std::uint64_t offset, WinError code);
    std::function<void()> m_last_words;
    When m_when;
    ViewFaultHook* m_previous;
};

// For a backend's fault handler, once the view's file and everything else are released: prints
// what failed through the output seam (so a log tee gets it too), past every capture open at the
// fault, with the last words around it, and flushes standard output. The handler then ends the
// process with code.
void say_view_fault(const char* path, std::uint64_t offset, WinError code);

}  // namespace talv
