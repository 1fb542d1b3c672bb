/*
 * Decides, for each processor feature the sector codec can use, whether it may: the build must be
 * x86-64 under GCC or Clang, the processor must report the feature, and the process-wide portable
 * switch must be off.
 */
#include "codec_path.h"

#include <atomic>

namespace talv {

namespace {

std::atomic<bool> gPortableForced{false};

bool cpu_has_clmul() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Asked once and kept; both features must be present, one alone counts as none.
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
#else
    return false;
#endif
}

bool cpu_has_avx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

}  // namespace

bool codec_has_clmul() {
    return !gPortableForced.load(std::memory_order_relaxed) && cpu_has_clmul();
}

bool codec_has_avx2() {
    return !gPortableForced.load(std::memory_order_relaxed) && cpu_has_avx2();
}

void force_portable_codec(bool portable) {
    gPortableForced.store(portable, std::memory_order_relaxed);
}

}  // namespace talv
