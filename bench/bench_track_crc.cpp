// The track CRC's rate in bytes per second: one thread against several, and the per-block
// table, over 256 MB (no cache holds it, as none holds a track).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "edition/track_crc.h"

namespace {

constexpr std::size_t kTrackBytes = std::size_t{256} << 20;

const std::vector<std::uint8_t>& track() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> made(kTrackBytes);
        std::uint32_t state = 0x9E3779B9u;
        for (auto& b : made) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(state >> 24);
        }
        return made;
    }();
    return bytes;
}

// Argument: threads (0: as many as the library picks for this machine).
void BM_TrackCrc(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    const auto& bytes = track();
    for (auto _ : state) {
        benchmark::DoNotOptimize(threads == 0 ? talv::track_crc32(bytes)
                                              : talv::track_crc32(bytes, threads));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TrackCrc)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BlockCrcs(benchmark::State& state) {
    const auto& bytes = track();
    for (auto _ : state) benchmark::DoNotOptimize(talv::block_crcs(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_BlockCrcs)->UseRealTime()->Unit(benchmark::kMillisecond);

// Argument: percent of the blocks written (every n-th block), the rest taken from the table.
void BM_RebuiltCrc(benchmark::State& state) {
    const auto& bytes = track();
    const talv::BlockCrcs table = talv::block_crcs(bytes);
    std::vector<talv::WrittenRange> written;
    const auto percent = static_cast<std::size_t>(state.range(0));
    for (std::size_t block = 0; block < table.crcs.size(); ++block) {
        if (block * percent % 100 < percent) written.push_back({block * table.block_bytes, 1});
    }
    for (auto _ : state) benchmark::DoNotOptimize(talv::rebuilt_crc32(table, bytes, written));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_RebuiltCrc)->Arg(0)->Arg(10)->Arg(50)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
