// Writing the hackable track only where it changes. A page whose bytes are already right is
// read, never stored to, so it is not dirtied and the disk does not write it back: a re-run
// with unchanged inputs leaves (almost) nothing to write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
// stored one after the other come in one call, a run that reaches kMaxStoredRun bytes in one
// call per kMaxStoredRun (about): a copier fed while the source is made then stores a first
// run while the rest is being made, not all of it once the source is done.
inline constexpr std::size_t kMaxStoredRun = 0x100000;
using PageStore = std::function<void(std::size_t at, std::span<const std::uint8_t> bytes)>;

// Whether the `length` bytes `at` bytes into the target read as zeros, known without reading
// them (a hole of the file the target views): such a page is compared with zeros instead, so
// it is not faulted in only to be replaced. Empty: nothing is known so.
using ZeroReads = std::function<bool(std::size_t at, std::size_t length)>;
inline const ZeroReads kNoZeroReads;

// The ZeroReads of a target that starts `region_at` bytes into a read-write view, as the
// platform in use tells them.
[[nodiscard]] ZeroReads view_zero_reads(const std::uint8_t* view, std::size_t region_at);

// The PageStore that writes into a target starting `region_at` bytes into a read-write view
// through the seam (Platform::store_to_view), which may write through the file rather than
// fault in every page.
[[nodiscard]] PageStore view_page_store(std::uint8_t* view, std::size_t region_at);

// The same, the stores made by `store` (e.g. written through the file the target views), the
// target only read (or, where `zeros` says so, not even that).
std::size_t copy_changed_pages(std::span<std::uint8_t> target, std::span<const std::uint8_t> source,
                               const PageStore& store, const ZeroReads& zeros = {});

// Which pages a copy looks at: after a page that differs, the next 1, 2, 4 ... (at most
// kMaxUncheckedPages) are taken as different without comparing them.
class UncheckedStretch {
public:
    // Whether the next page differs, calling compare() only when it must be looked at.
    [[nodiscard]] bool differs(const std::function<bool()>& compare);

private:
    std::size_t m_unchecked = 0;  // pages still to take as different unseen
    std::size_t m_next = 1;       // how many that is after the next page that differs
};

// What other threads found of the target's pages before the copy reaches them: for each page
// (as the target's addresses cut it) unknown, the same as the source, or different. Threads
// judge disjoint ranges; a range's verdicts are read only once the thread that judged them
// is known to be done with them.
class PageVerdicts {
public:
    enum Verdict : std::uint8_t { kUnknown, kSame, kDiffers };

    // One verdict per page of target, every one unknown; none at all when they cannot be had.
    // `zeros` (kept by reference) tells pages that read as zeros unread.
    explicit PageVerdicts(std::span<const std::uint8_t> target,
                          const ZeroReads& zeros = kNoZeroReads);

    bool usable() const { return m_verdicts != nullptr; }

    // Judges the pages wholly inside [begin, end) of target and source (same sizes as the
    // copy's), from the first on, up to the first page that differs; those after it stay
    // unknown.
    void judge(std::span<const std::uint8_t> target, std::span<const std::uint8_t> source,
               std::size_t begin, std::size_t end);

    // The verdict of the page that starts `at` bytes into the target (or the first page).
    Verdict at(std::size_t at) const;

private:
    std::size_t page_of(std::size_t at) const;

    std::uintptr_t m_target_start = 0;  // the target's address
    std::uintptr_t m_first_page = 0;    // the target's first page, by address
    std::size_t m_pages = 0;
    std::unique_ptr<Verdict[]> m_verdicts;
    const ZeroReads& m_zeros;
};

// copy_changed_pages with the source's bytes coming in as they are made, from its start on:
// copy_to(end) takes the pages that lie wholly before `end`, finish() the rest. The pages
// compared, those stored and the store calls are those of one copy_changed_pages call.
class ChangedPageCopier {
public:
    // A page with a verdict is stored or not as it says, without comparing it here; `zeros`
    // (kept by reference, may be empty) tells pages that read as zeros unread.
    ChangedPageCopier(std::span<std::uint8_t> target, std::span<const std::uint8_t> source,
                      const PageStore& store, const PageVerdicts* verdicts = nullptr,
                      const ZeroReads& zeros = kNoZeroReads);

    // The source's bytes before `end` are final.
    void copy_to(std::size_t end);

    // Copies the rest and returns the number of pages stored to.
    std::size_t finish();

private:
    void hand_over(std::size_t end);

    std::span<std::uint8_t> m_target;
    std::span<const std::uint8_t> m_source;
    const PageStore& m_store;
    const PageVerdicts* m_verdicts;
    const ZeroReads& m_zeros;
    std::size_t m_count;           // bytes to copy
    std::size_t m_stored = 0;
    std::size_t m_done = 0;
    UncheckedStretch m_stretch;
    std::size_t m_run = 0;         // where the pages stored back to back, not yet handed, start
};

// Sets every byte of target to 0, storing only into the pages that hold a byte that is not
// (a page `zeros` says reads as zeros is not read), through `store` when given (pages stored
// one after the other in one call). Returns the number of pages stored to.
std::size_t clear_nonzero_pages(std::span<std::uint8_t> target, const ZeroReads& zeros = {},
                                const PageStore& store = {});

}  // namespace talv
