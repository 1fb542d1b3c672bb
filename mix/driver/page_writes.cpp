#include "page_writes.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace talv {

namespace {

// Bytes from at to the next page boundary (by address), at most left.
std::size_t piece_at(const std::uint8_t* at, std::size_t left) {
    const std::size_t into = reinterpret_cast<std::uintptr_t>(at) % kComparedPageSize;
    return std::min(left, kComparedPageSize - into);
}

constexpr std::array<std::uint8_t, kComparedPageSize> aZeroPage{};

}  // namespace

ChangedPageCopier::ChangedPageCopier(std::span<std::uint8_t> target,
                                     std::span<const std::uint8_t> source,
                                     const PageStore& store)
    : m_target(target),
      m_source(source),
      m_store(store),
      m_count(std::min(target.size(), source.size())) {}

void ChangedPageCopier::hand_over(std::size_t end) {
    if (end > m_run) m_store(m_run, m_source.subspan(m_run, end - m_run));
}

void ChangedPageCopier::copy_to(std::size_t end) {
    while (m_done < m_count) {
        // Pages as the whole target cuts them, so that feeding in parts changes none.
        const std::size_t piece = piece_at(m_target.data() + m_done, m_count - m_done);
        if (m_done + piece > end) return;
        if (m_unchecked > 0 ||
            std::memcmp(m_target.data() + m_done, m_source.data() + m_done, piece) != 0) {
            ++m_stored;
            if (m_unchecked > 0) {
                --m_unchecked;
            } else {
                m_unchecked = m_stretch;
                m_stretch = std::min(m_stretch * 2, kMaxUncheckedPages);
            }
        } else {
            hand_over(m_done);
            m_run = m_done + piece;
            m_stretch = 1;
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
                               std::span<const std::uint8_t> source, const PageStore& store) {
    ChangedPageCopier copier(target, source, store);
    return copier.finish();
}

std::size_t copy_changed_pages(std::span<std::uint8_t> target,
                               std::span<const std::uint8_t> source) {
    return copy_changed_pages(target, source,
                              [target](std::size_t at, std::span<const std::uint8_t> bytes) {
                                  std::memcpy(target.data() + at, bytes.data(), bytes.size());
                              });
}

std::size_t clear_nonzero_pages(std::span<std::uint8_t> target) {
    std::size_t stored = 0;
    std::size_t done = 0;
    while (done < target.size()) {
        const std::size_t piece = piece_at(target.data() + done, target.size() - done);
        if (std::memcmp(target.data() + done, aZeroPage.data(), piece) != 0) {
            std::memset(target.data() + done, 0, piece);
            ++stored;
        }
        done += piece;
    }
    return stored;
}

}  // namespace talv
