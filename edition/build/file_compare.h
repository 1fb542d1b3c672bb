// Byte-for-byte comparison of two files, both read in pieces through the platform seam.
#pragma once

#include <cstdint>
#include <functional>

#include "common/win_error.h"

namespace talv {

struct FileComparison {
    WinError code;             // a failed open, size or read (kErrorHandleEof: a file ended
                               // early), or kErrorCancelled (Ctrl-C); the rest is then
                               // meaningless
    bool same;
    std::uint64_t first_size;
    std::uint64_t second_size;
    std::uint64_t difference;  // offset of the first differing byte (sizes equal, not same)
};

// Reads both files in pieces by Platform::read_at and compares them, looking for Ctrl-C
// (interrupted()) before each piece.
[[nodiscard]] FileComparison compare_files(const char* first, const char* second);

// For tests only: while one lives, compare_files of two files of one size calls it with the
// bytes compared so far, before each piece (0 first) and, once all were the same, with their
// size; so a test can act while a compare runs, or just after. The newest one is called.
class CompareProgressHook {
public:
    explicit CompareProgressHook(std::function<void(std::uint64_t compared)> note);
    ~CompareProgressHook();
    CompareProgressHook(const CompareProgressHook&) = delete;
    CompareProgressHook& operator=(const CompareProgressHook&) = delete;

private:
    friend FileComparison compare_files(const char* first, const char* second);
    std::function<void(std::uint64_t)> m_note;
    CompareProgressHook* m_previous;
};

}  // namespace talv
