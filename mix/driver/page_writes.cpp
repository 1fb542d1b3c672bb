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

std::size_t copy_changed_pages(std::span<std::uint8_t> target,
                               std::span<const std::uint8_t> source, const PageStore& store) {
    std::size_t stored = 0;
    std::size_t done = 0;
    std::size_t unchecked = 0;  // pages still to store without comparing
    std::size_t stretch = 1;    // how many that is after the next page that differs
    std::size_t run = 0;        // where the pages stored back to back, not yet handed over, start
    const std::size_t count = std::min(target.size(), source.size());
    auto hand_over = [&](std::size_t end) {
        if (end > run) store(run, source.subspan(run, end - run));
    };
    while (done < count) {
        const std::size_t piece = piece_at(target.data() + done, count - done);
        if (unchecked > 0 ||
            std::memcmp(target.data() + done, source.data() + done, piece) != 0) {
            ++stored;
            if (unchecked > 0) {
                --unchecked;
            } else {
                unchecked = stretch;
                stretch = std::min(stretch * 2, kMaxUncheckedPages);
            }
        } else {
            hand_over(done);
            run = done + piece;
            stretch = 1;
        }
        done += piece;
    }
    hand_over(count);
    return stored;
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
