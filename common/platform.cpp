/*
 * Routes platform() through one global pointer that overrides swap, and gives the optional view
 * calls defaults for backends without their own.
 */
#include "platform.h"

#include <cstring>

namespace talv {

namespace {
Platform* g_pPlatform = nullptr;
}

Platform& platform() { return g_pPlatform != nullptr ? *g_pPlatform : system_platform(); }

void Platform::store_to_view(std::uint8_t* view, std::size_t at,
                             std::span<const std::uint8_t> bytes) {
    // An empty span may carry a null data(), which memcpy must not get even for zero bytes.
    if (!bytes.empty()) std::memcpy(view + at, bytes.data(), bytes.size());
}

void Platform::advise_scattered_reads(std::uint8_t* view, std::size_t length) {
    (void)view;
    (void)length;
}

bool Platform::view_reads_as_zeros(const std::uint8_t* view, std::size_t at,
                                   std::size_t length) {
    (void)view;
    (void)at;
    (void)length;
    return false;
}

PlatformOverride::PlatformOverride(Platform& replacement) : m_previous(g_pPlatform) {
    g_pPlatform = &replacement;
}

// Nested overrides must end in reverse order, or this puts back a replacement already gone.
PlatformOverride::~PlatformOverride() { g_pPlatform = m_previous; }

}  // namespace talv
