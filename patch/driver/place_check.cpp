/*
 * Compares bytes of a window's original or hackable view with a check's expected bytes, under its
 * masks. Both single checks go the same way: bounds first, then the optional report to the
 * observer, then the compare. observe_window has to run before the compares it covers, since a
 * reported compare gets its ISO offset from the window noted last.
 */
#include "place_check.h"

#include <functional>
#include <utility>

namespace talv {

PlaceCheckObserver* g_pPlaceCheckObserver = nullptr;

namespace {

// Needs an observer to be set; both callers test for that. With a view starting at ISO 0x1000, a
// compare 0x24 bytes into it is recorded at 0x1024.
void observe(const std::uint8_t* at, bool hackable, const PlaceCheck& check) {
    PlaceCheckObserver& observer = *g_pPlaceCheckObserver;
    const PlaceCheckObserver::Window& window = observer.window;
    const std::uint8_t* view = hackable ? window.hackable : window.original;
    ObservedCheck seen;
    seen.hackable = hackable;
    seen.expected.assign(check.expected_bytes().begin(), check.expected_bytes().end());
    seen.mask.assign(check.mask_bytes().begin(), check.mask_bytes().end());
    // Compared by address, so a pointer outside the window is not taken for one in it.
    if (view != nullptr && std::less_equal<>()(view, at) &&
        std::less<>()(at, view + window.length)) {
        seen.placed = true;
        seen.iso = window.iso + static_cast<std::uint32_t>(at - view);
    }
    observer.checks.push_back(std::move(seen));
}

// XOR leaves the differing bits and the mask drops those that don't matter: expected 0x40 under
// mask 0xF0 accepts 0x4C but not 0x50.
bool holds(const std::uint8_t* at, const PlaceCheck& check) {
    for (std::size_t i = 0; i < check.count; ++i) {
        if (((at[i] ^ check.expected[i]) & check.mask[i]) != 0) return false;
    }
    return true;
}

}  // namespace

bool original_holds(const WindowPtrs& window, const PlaceCheck& check) {
    if (!window.contains(check.at, check.count)) return false;
    const std::uint8_t* at = window.orig(check.at);
    // Reported before the compare, so failed checks are recorded too.
    if (g_pPlaceCheckObserver != nullptr) observe(at, false, check);
    return holds(at, check);
}

bool hackable_holds(const WindowPtrs& window, const PlaceCheck& check) {
    if (!window.contains(check.at, check.count)) return false;
    const std::uint8_t* at = window.hack(check.at);
    if (g_pPlaceCheckObserver != nullptr) observe(at, true, check);
    return holds(at, check);
}

// An empty span passes.
bool original_holds_all(const WindowPtrs& window, std::span<const PlaceCheck> checks) {
    for (const PlaceCheck& check : checks) {
        if (!original_holds(window, check)) return false;
    }
    return true;
}

void observe_window(const std::uint8_t* original, const std::uint8_t* hackable, std::uint32_t iso,
                    std::size_t length) {
    if (g_pPlaceCheckObserver != nullptr) {
        g_pPlaceCheckObserver->window = {original, hackable, iso, length};
    }
}

}  // namespace talv
