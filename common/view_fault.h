// A fault in a mapped view (a hole the disk cannot fill, a sector it cannot read) ends the run
// with words and a code instead of a signal, on whichever thread it comes. The backends catch
// it; the first fault's handler says what failed, on standard output and in every file marked
// to get a copy, removes the files registered here and says so, and ends the process. A fault on
// another thread meanwhile waits for that end. The handler takes no lock, allocates nothing and
// runs no program logic, so what it says and removes is prepared beforehand, here.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform.h"
#include "win_error.h"

namespace talv {

// While this lives, a view fault removes path and, once it is gone, writes words where the
// fault's words went; the newest registration first. Both are copied in (a longer one is cut).
class ViewFaultCleanup {
public:
    ViewFaultCleanup(const char* path, std::string_view words);
    ~ViewFaultCleanup();
    ViewFaultCleanup(const ViewFaultCleanup&) = delete;
    ViewFaultCleanup& operator=(const ViewFaultCleanup&) = delete;

private:
    int m_slot;
};

// A view fault's words (and the cleanups' words) also go to the file `file` of the system
// backend for as long as it stays open: a log beside the console. False when it is not an open
// file of that backend.
bool copy_view_fault_words_to(Handle file);

// For a backend's handler, once it claimed the fault (and for tests that act one out): writes
// what failed, with the system's own words for the code, straight to standard output and to
// every copy, then runs the cleanups. What the program printed before is out already: the
// output seam flushes standard output at every print. Safe in a signal handler.
void say_view_fault(const char* path, std::uint64_t offset, WinError code);

}  // namespace talv
