// The sector codec's rate on one core, in bytes of raw 2352-byte sectors a second: writing MODE1
// and MODE2 form 1 sectors (EDC, P and Q) and checking them, over a track of patterned user
// data too big for the caches; and the EDC and ECC alone, to tell where the time goes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "bench/bench_data.h"
#include "disc/ecc.h"
#include "disc/edc.h"
#include "disc/sector_codec.h"

namespace {

constexpr std::size_t kSectors = 16384;  // 38.5 MB of raw sectors
constexpr std::array<std::uint8_t, 4> kSubheader = {0x01, 0x00, 0x08, 0x00};

// Made on the first call and kept until the program ends, so both encoders work on the same bytes
// and the views handed out by user_of stay valid.
const std::vector<std::uint8_t>& user_data() {
    static const std::vector<std::uint8_t> bytes =
        talv::bench::pseudo_random_bytes(kSectors * talv::kUserDataBytes);
    return bytes;
}

// The user data of sector i, as a view with no copy. i must be below kSectors: subspan does not
// check its range.
std::span<const std::uint8_t> user_of(std::size_t i) {
    return std::span(user_data()).subspan(i * talv::kUserDataBytes, talv::kUserDataBytes);
}

// Lays sector i at i * kRawSectorBytes and encodes it under number i; the readers below rely on
// both to find and check it.
template <bool Form1>
std::vector<std::uint8_t> encoded_track() {
    std::vector<std::uint8_t> track(kSectors * talv::kRawSectorBytes);
    for (std::size_t i = 0; i < kSectors; ++i) {
        const auto out = std::span(track).subspan(i * talv::kRawSectorBytes, talv::kRawSectorBytes);
        const auto sector = static_cast<std::uint32_t>(i);
        const talv::EncodeStatus status =
            Form1 ? talv::encode_mode2_form1(sector, kSubheader, user_of(i), out)
                  : talv::encode_mode1(sector, user_of(i), out);
        if (status != talv::EncodeStatus::Written) track.clear();
    }
    return track;
}

// Counts whole raw sectors even where a benchmark reads only part of each, so all the rates here
// share one scale: a round is 16384 * 2352 = 38,535,168 bytes, for the EDC alone too.
void set_rate(benchmark::State& state) {
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * kSectors * talv::kRawSectorBytes));
}

template <bool Form1>
void BM_Encode(benchmark::State& state) {
    // Allocated and zeroed before the timed loop, so neither cost enters the rate; each round
    // overwrites the same sectors.
    std::vector<std::uint8_t> track(kSectors * talv::kRawSectorBytes);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kSectors; ++i) {
            const auto out =
                std::span(track).subspan(i * talv::kRawSectorBytes, talv::kRawSectorBytes);
            const auto sector = static_cast<std::uint32_t>(i);
            benchmark::DoNotOptimize(
                Form1 ? talv::encode_mode2_form1(sector, kSubheader, user_of(i), out)
                      : talv::encode_mode1(sector, user_of(i), out));
        }
        // Makes the compiler treat the written sectors as read, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
    set_rate(state);
}
BENCHMARK(BM_Encode<false>)->Name("BM_EncodeMode1")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode<true>)->Name("BM_EncodeMode2Form1")->Unit(benchmark::kMillisecond);

// Encoding the track happens before the loop, so only the checks are timed. Form1 must pick the
// same kind of sector for the track and for the mode passed to check_sector.
template <bool Form1>
void BM_Check(benchmark::State& state) {
    const std::vector<std::uint8_t> track = encoded_track<Form1>();
    if (track.empty()) {
        state.SkipWithError("a sector could not be written");
        return;
    }
    const talv::SectorMode mode = Form1 ? talv::SectorMode::Mode2 : talv::SectorMode::Mode1;
    for (auto _ : state) {
        // Counting the whole sectors uses each result, which keeps the calls from being optimised
        // away, and shows whether the round checked what it should: the count must reach 16384.
        unsigned whole = 0;
        for (std::size_t i = 0; i < kSectors; ++i) {
            const auto bytes =
                std::span(track).subspan(i * talv::kRawSectorBytes, talv::kRawSectorBytes);
            whole += talv::check_sector(bytes, static_cast<std::uint32_t>(i), mode).whole() ? 1 : 0;
        }
        if (whole != kSectors) state.SkipWithError("a sector did not check whole");
    }
    set_rate(state);
}
BENCHMARK(BM_Check<false>)->Name("BM_CheckMode1")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check<true>)->Name("BM_CheckMode2Form1")->Unit(benchmark::kMillisecond);

// The parts, over the same sectors: MODE1's EDC (bytes 0-2063), P and Q written, P and Q checked.
void BM_EdcOnly(benchmark::State& state) {
    const std::vector<std::uint8_t> track = encoded_track<false>();
    for (auto _ : state) {
        for (std::size_t i = 0; i < kSectors; ++i) {
            // Stops just before the EDC field, so the sum covers the bytes it protects and not
            // itself.
            const auto covered =
                std::span(track).subspan(i * talv::kRawSectorBytes, talv::kMode1EdcOffset);
            benchmark::DoNotOptimize(talv::edc_of(covered));
        }
    }
    set_rate(state);
}
BENCHMARK(BM_EdcOnly)->Unit(benchmark::kMillisecond);

// Times P and Q alone, on sectors that already carry them: the check meets valid parity, and the
// encoder writes the same values back, so every round does equal work.
template <bool Check>
void BM_Ecc(benchmark::State& state) {
    std::vector<std::uint8_t> track = encoded_track<false>();
    for (auto _ : state) {
        for (std::size_t i = 0; i < kSectors; ++i) {
            // Starts past the sync bytes, which P and Q do not cover. The fixed-size first gives
            // the span its length at compile time.
            const auto block = std::span(track)
                                   .subspan(i * talv::kRawSectorBytes + talv::kHeaderOffset)
                                   .template first<talv::kEccBlockBytes>();
            if constexpr (Check) {
                benchmark::DoNotOptimize(talv::ecc_whole(block));
            } else {
                talv::encode_ecc(block);
            }
        }
        benchmark::ClobberMemory();
    }
    set_rate(state);
}
BENCHMARK(BM_Ecc<false>)->Name("BM_EccEncodeOnly")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ecc<true>)->Name("BM_EccCheckOnly")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
