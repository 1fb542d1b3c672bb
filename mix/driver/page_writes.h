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

// Sets every byte of target to 0, storing only into the pages that hold a byte that is not.
// Returns the number of pages stored to.
std::size_t clear_nonzero_pages(std::span<std::uint8_t> target);

}  // namespace talv
