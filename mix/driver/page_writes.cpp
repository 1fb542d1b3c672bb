#include "page_writes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "common/platform.h"

namespace talv {

namespace {

// Bytes from at to the next page boundary (by address), at most left.
std::size_t piece_at(const std::uint8_t* at, std::size_t left) {
    const std::size_t into = reinterpret_cast<std::uintptr_t>(at) % kComparedPageSize;
    return std::min(left, kComparedPageSize - into);
}

constexpr std::array<std::uint8_t, kComparedPageSize> aZeroPage{};

// A page that reads as zeros unread is compared with zeros: the same verdict, and its page of
// a hole is not faulted in (and zeroed by the system) only to be replaced.
const std::uint8_t* compared_bytes(std::span<const std::uint8_t> target, std::size_t at,
                                   std::size_t piece, const ZeroReads& zeros) {
    return zeros && zeros(at, piece) ? aZeroPage.data() : target.data() + at;
}

bool pages_differ(std::span<const std::uint8_t> target, std::span<const std::uint8_t> source,
                  std::size_t at, std::size_t piece, const ZeroReads& zeros) {
    return std::memcmp(compared_bytes(target, at, piece, zeros), source.data() + at, piece) != 0;
}

}  // namespace

ZeroReads view_zero_reads(const std::uint8_t* view, std::size_t region_at) {
    return [&os = platform(), view, region_at](std::size_t at, std::size_t length) {
        return os.view_reads_as_zeros(view, region_at + at, length);
    };
}

PageStore view_page_store(std::uint8_t* view, std::size_t region_at) {
    return [&os = platform(), view, region_at](std::size_t at,
                                               std::span<const std::uint8_t> bytes) {
        os.store_to_view(view, region_at + at, bytes);
    };
}

// After a page that differs, the next 1, 2, 4 ... (at most kMaxUncheckedPages) are taken as
// different unseen; a page found the same starts over at 1.
bool UncheckedStretch::differs(const std::function<bool()>& compare) {
    if (m_unchecked > 0) {
        --m_unchecked;
        return true;
    }
    if (compare()) {
        m_unchecked = m_next;
        m_next = std::min(m_next * 2, kMaxUncheckedPages);
        return true;
    }
    m_next = 1;
    return false;
}

PageVerdicts::PageVerdicts(std::span<const std::uint8_t> target, const ZeroReads& zeros)
    : m_target_start(reinterpret_cast<std::uintptr_t>(target.data())),
      m_first_page(m_target_start / kComparedPageSize),
      m_zeros(zeros) {
    if (target.empty()) return;
    m_pages = page_of(target.size() - 1) + 1;
    m_verdicts.reset(new (std::nothrow) Verdict[m_pages]());
}

std::size_t PageVerdicts::page_of(std::size_t at) const {
    return (m_target_start + at) / kComparedPageSize - m_first_page;
}

PageVerdicts::Verdict PageVerdicts::at(std::size_t at) const {
    if (!m_verdicts) return kUnknown;
    const std::size_t page = page_of(at);
    return page < m_pages ? m_verdicts[page] : kUnknown;
}

void PageVerdicts::judge(std::span<const std::uint8_t> target,
                         std::span<const std::uint8_t> source, std::size_t begin,
                         std::size_t end) {
    const std::size_t count = std::min(target.size(), source.size());
    end = std::min(end, count);
    if (!m_verdicts || begin >= end) return;
    // The first page that starts at or after begin (the target's first page starts at 0).
    std::size_t done = begin;
    if (begin > 0 && (m_target_start + begin) % kComparedPageSize != 0) {
        done += piece_at(target.data() + begin, count - begin);
    }
    while (done < end) {
        const std::size_t piece = piece_at(target.data() + done, count - done);
        if (done + piece > end) return;  // the page holds bytes after end: left unknown
        if (pages_differ(target, source, done, piece, m_zeros)) {
            // The pages after it are left to the copy, which looks at few of them when they
            // differ throughout (a first run): each one looked at here is read, and the
            // system maps in the pages around it too.
            m_verdicts[page_of(done)] = kDiffers;
            return;
        }
        m_verdicts[page_of(done)] = kSame;
        done += piece;
    }
}

ChangedPageCopier::ChangedPageCopier(std::span<std::uint8_t> target,
                                     std::span<const std::uint8_t> source,
                                     const PageStore& store, const PageVerdicts* verdicts,
                                     const ZeroReads& zeros)
    : m_target(target),
      m_source(source),
      m_store(store),
      m_verdicts(verdicts),
      m_zeros(zeros),
      m_count(std::min(target.size(), source.size())) {}

void ChangedPageCopier::hand_over(std::size_t end) {
    if (end > m_run) m_store(m_run, m_source.subspan(m_run, end - m_run));
}

void ChangedPageCopier::copy_to(std::size_t end) {
    while (m_done < m_count) {
        // Pages as the whole target cuts them, so that feeding in parts changes none.
        const std::size_t piece = piece_at(m_target.data() + m_done, m_count - m_done);
        if (m_done + piece > end) return;
        const PageVerdicts::Verdict verdict =
            m_verdicts != nullptr ? m_verdicts->at(m_done) : PageVerdicts::kUnknown;
        bool differs = false;
        if (verdict != PageVerdicts::kUnknown) {
            differs = verdict == PageVerdicts::kDiffers;
            if (!differs) m_stretch = {};
        } else {
            differs = m_stretch.differs(
                [&] { return pages_differ(m_target, m_source, m_done, piece, m_zeros); });
        }
        if (differs) {
            ++m_stored;
            // A long run goes out while the bytes after it are still being made.
            if (m_done + piece - m_run >= kMaxStoredRun) {
                hand_over(m_done + piece);
                m_run = m_done + piece;
            }
        } else {
            hand_over(m_done);
            m_run = m_done + piece;
        }
        m_done += piece;
    }
}

std::size_t ChangedPageCopier::finish() {
    copy_to(m_count);
    hand_over(m_count);
    m_run = m_count;
    return m_stored;
}

std::size_t copy_changed_pages(std::span<std::uint8_t> target,
                               std::span<const std::uint8_t> source, const PageStore& store,
                               const ZeroReads& zeros) {
    ChangedPageCopier copier(target, source, store, nullptr, zeros);
    return copier.finish();
}

std::size_t copy_changed_pages(std::span<std::uint8_t> target,
                               std::span<const std::uint8_t> source) {
    return copy_changed_pages(target, source,
                              [target](std::size_t at, std::span<const std::uint8_t> bytes) {
                                  std::memcpy(target.data() + at, bytes.data(), bytes.size());
                              });
}

namespace {

// Zeros handed to a store by the clear, a run of pages at most this long a call.
constexpr std::size_t kZeroRunSize = 16 * kComparedPageSize;
constexpr std::array<std::uint8_t, kZeroRunSize> aZeroRun{};

}  // namespace

std::size_t clear_nonzero_pages(std::span<std::uint8_t> target, const ZeroReads& zeros,
                                const PageStore& store) {
    std::size_t stored = 0;
    std::size_t done = 0;
    std::size_t run = 0;  // where the pages to clear, not yet handed to store, start
    auto hand_over = [&](std::size_t end) {
        for (std::size_t at = run; at < end; at += kZeroRunSize) {
            store(at, std::span<const std::uint8_t>(aZeroRun).first(
                          std::min(kZeroRunSize, end - at)));
        }
    };
    while (done < target.size()) {
        const std::size_t piece = piece_at(target.data() + done, target.size() - done);
        const bool clear = !(zeros && zeros(done, piece)) &&
                           std::memcmp(target.data() + done, aZeroPage.data(), piece) != 0;
        if (clear) {
            ++stored;
            if (!store) std::memset(target.data() + done, 0, piece);
        } else if (store) {
            hand_over(done);
            run = done + piece;
        }
        done += piece;
    }
    if (store) hand_over(done);
    return stored;
}

}  // namespace talv
