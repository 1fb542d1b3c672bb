// Throughput of the frame merger in each mode, in bytes of rebuilt stream per second, beside a
// plain memcpy of as many bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/output.h"
#include "mix/driver/mix_options.h"
#include "mix/frames/frame_merger.h"
#include "tools/standin/video_builder.h"

namespace {

using talv::standin::Bytes;

constexpr int kFrames = 240;  // about 5 MB: more than the caches, as the 20-35 MB videos are

// Frames of 12 to 30 KB: 13 rows of 0.8 to 2 KB and 2 KB of sound, like the game's videos.
struct Inputs {
    Bytes video;
    Bytes mix_whole;  // 13 rows per frame
    Bytes mix_subs;   // 2 rows per frame
    Bytes mix_subs2;
};

const Inputs& inputs() {
    static const Inputs in = [] {
        Inputs made;
        talv::standin::VideoBuilder video;
        talv::standin::MixBuilder whole(13);
        talv::standin::MixBuilder subs(2);
        talv::standin::MixBuilder subs2(2);
        for (int i = 0; i < kFrames; ++i) {
            const auto seed = static_cast<std::uint32_t>(i);
            const std::size_t row = 800 + static_cast<std::size_t>(i * 97 % 1200);
            video.add_standin_frame(row, 2048, seed);
            whole.add_standin_frame(row, seed + 1000);
            subs.add_frame(talv::standin::make_rows(2, 300, seed + 2000, false));
            subs2.add_frame(talv::standin::make_rows(2, 300, seed + 3000, false));
        }
        made.video = video.bytes();
        made.mix_whole = whole.bytes();
        made.mix_subs = subs.bytes();
        made.mix_subs2 = subs2.bytes();
        return made;
    }();
    return in;
}

std::vector<std::uint8_t>& work() {
    static std::vector<std::uint8_t> buffer(64 << 20);
    return buffer;
}

// Merges once in `mode` and returns the stream's length (0 on failure).
std::size_t merge_once(int mode) {
    const Inputs& in = inputs();
    talv::g_bMergeSubsOnly = mode == 1;
    talv::g_bMergeSecondMix = mode == 2;
    const Bytes& mix1 = mode == 1 ? in.mix_subs : in.mix_whole;
    const Bytes empty;
    const Bytes& mix2 = mode == 2 ? in.mix_subs2 : empty;
    std::uint8_t* start = work().data();
    std::uint8_t* end = nullptr;
    const std::int32_t result = talv::merge_video_frames(start, start + work().size(), &end,
                                                         in.video, mix1, mix2, kFrames);
    return result == kFrames ? static_cast<std::size_t>(end - start) : 0;
}

void BM_MergeVideoFrames(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const std::size_t length = merge_once(mode);
    if (length == 0) {
        state.SkipWithError("merge failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(merge_once(mode));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_MergeVideoFrames)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same number of bytes as mode -m1 writes, copied from the track video.
void BM_MemcpySameBytes(benchmark::State& state) {
    const std::size_t length = std::min(merge_once(1), inputs().video.size());
    for (auto _ : state) {
        std::memcpy(work().data(), inputs().video.data(), length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

// The hot spot alone: one merged row 0 from rows of realistic sizes.
void BM_MergeJpegRow(benchmark::State& state) {
    const Bytes first = talv::standin::make_chunk(0xFFFF, talv::standin::make_row_data(1500, 1));
    const Bytes second =
        talv::standin::make_chunk(0xFFF8, talv::standin::make_row_data(static_cast<std::size_t>(state.range(0)), 2));
    std::vector<std::uint8_t> out(3 * second.size() + 1024);
    std::size_t length = 0;
    for (auto _ : state) {
        std::uint8_t* end = talv::merge_jpeg_row(first.data(), second.data(), out.data(),
                                                 out.data() + out.size());
        length = static_cast<std::size_t>(end - out.data());
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}
BENCHMARK(BM_MergeJpegRow)->ArgName("row")->Arg(800)->Arg(1500)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
