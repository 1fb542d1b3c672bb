// Writing the hackable track only where it changes. A page whose bytes are already right is
// read, never stored to, so it is not dirtied and the disk does not write it back: a re-run
// with unchanged inputs leaves (almost) nothing to write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace talv {

// The unit compared and written: the memory page of the x86 builds, Linux and Windows.
inline constexpr std::size_t kComparedPageSize = 4096;

// Makes target a copy of source (target.size() == source.size()), page by page of target (by
// its addresses; a page cut by either end counts as its part). A page whose bytes are right is
// not stored to. After a page that differs, the next 1, 2, 4 ... (at most kMaxUncheckedPages)
// pages are stored without comparing them, so that a target that differs throughout (a first
// run) is compared once per stretch, not read once more page by page. Returns the number of
// pages stored to.
inline constexpr std::size_t kMaxUncheckedPages = 256;  // 1 MB between comparisons
std::size_t copy_changed_pages(std::span<std::uint8_t> target, std::span<const std::uint8_t> source);

// Where copy_changed_pages puts what it stores: `bytes` at `at` bytes into the target. Pages
// stored one after the other come in one call.
using PageStore = std::function<void(std::size_t at, std::span<const std::uint8_t> bytes)>;

// The same, the stores made by `store` (e.g. written through the file the target views), the
// target only read.
std::size_t copy_changed_pages(std::span<std::uint8_t> target, std::span<const std::uint8_t> source,
                               const PageStore& store);

// copy_changed_pages with the source's bytes coming in as they are made, from its start on:
// copy_to(end) takes the pages that lie wholly before `end`, finish() the rest. The pages
// compared, those stored and the store calls are those of one copy_changed_pages call.
class ChangedPageCopier {
public:
    ChangedPageCopier(std::span<std::uint8_t> target, std::span<const std::uint8_t> source,
                      const PageStore& store);

    // The source's bytes before `end` are final.
    void copy_to(std::size_t end);

    // Copies the rest and returns the number of pages stored to.
    std::size_t finish();

private:
    void hand_over(std::size_t end);

    std::span<std::uint8_t> m_target;
    std::span<const std::uint8_t> m_source;
    const PageStore& m_store;
    std::size_t m_count;           // bytes to copy
    std::size_t m_stored = 0;
    std::size_t m_done = 0;
    std::size_t m_unchecked = 0;   // pages still to store without comparing
    std::size_t m_stretch = 1;     // how many that is after the next page that differs
    std::size_t m_run = 0;         // where the pages stored back to back, not yet handed, start
};

// Sets every byte of target to 0, storing only into the pages that hold a byte that is not.
// Returns the number of pages stored to.
std::size_t clear_nonzero_pages(std::span<std::uint8_t> target);

}  // namespace talv
