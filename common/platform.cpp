#include "platform.h"

namespace talv {

namespace {
Platform* g_pPlatform = nullptr;
}

Platform& platform() { return g_pPlatform != nullptr ? *g_pPlatform : system_platform(); }

PlatformOverride::PlatformOverride(Platform& replacement) : m_previous(g_pPlatform) {
    g_pPlatform = &replacement;
}

PlatformOverride::~PlatformOverride() { g_pPlatform = m_previous; }

}  // namespace talv
