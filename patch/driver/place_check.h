// The one compare every step makes before it writes: bytes of a window's view at an index,
// each under its mask. A test sets g_pPlaceCheckObserver to see every place compared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "common/track_pair.h"

namespace talv {

// count bytes at index `at` of the window a step gets; a byte passes when its bits under mask
// are the expected ones.
struct PlaceCheck {
    std::uint32_t at = 0;
    std::uint8_t count = 0;  // 1 to 4
    std::array<std::uint8_t, 4> expected{};
    std::array<std::uint8_t, 4> mask{};

    [[nodiscard]] std::span<const std::uint8_t> expected_bytes() const {
        return std::span(expected).first(count);
    }
    [[nodiscard]] std::span<const std::uint8_t> mask_bytes() const {
        return std::span(mask).first(count);
    }
};

// Every bit of each byte.
constexpr PlaceCheck place_check(std::uint32_t at, std::initializer_list<std::uint8_t> bytes) {
    PlaceCheck check{at, static_cast<std::uint8_t>(bytes.size()), {}, {}};
    std::size_t i = 0;
    for (std::uint8_t byte : bytes) {
        check.expected[i] = byte;
        check.mask[i++] = 0xFF;
    }
    return check;
}

// True when the original view holds the check's bytes; false when they are not all inside the
// window.
[[nodiscard]] bool original_holds(const WindowPtrs& window, const PlaceCheck& check);

// The same over the hackable view, for a step that checks what it has just copied there from
// the original.
[[nodiscard]] bool hackable_holds(const WindowPtrs& window, const PlaceCheck& check);

// Each of the checks in order, stopping at the first that fails.
[[nodiscard]] bool original_holds_all(const WindowPtrs& window,
                                      std::span<const PlaceCheck> checks);

// One compare as the observer saw it.
struct ObservedCheck {
    bool placed = false;    // its bytes lay in a window the observer was told of
    bool hackable = false;  // it read the hackable view
    std::uint32_t iso = 0;  // ISO offset of its first byte, where placed
    std::vector<std::uint8_t> expected;
    std::vector<std::uint8_t> mask;
};

// Test-only: the windows the patch run maps, and every compare made while it is set.
struct PlaceCheckObserver {
    struct Window {
        const std::uint8_t* original = nullptr;
        const std::uint8_t* hackable = nullptr;
        std::uint32_t iso = 0;  // of each view's first byte
        std::size_t length = 0;
    };
    Window window;  // the one mapped last
    std::vector<ObservedCheck> checks;
};

// Null outside tests.
extern PlaceCheckObserver* g_pPlaceCheckObserver;

// Tells the observer, where one is set, of a window whose views' first byte is at ISO iso.
void observe_window(const std::uint8_t* original, const std::uint8_t* hackable, std::uint32_t iso,
                    std::size_t length);

}  // namespace talv
