// Throughput of the frame merger in each mode, in bytes of rebuilt stream per second, beside a
// plain memcpy of as many bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/platform.h"
#include "mix/frames/frame_merger.h"
#include "tools/standin/video_builder.h"

namespace {

using talv::standin::Bytes;

// 16 frames (about 0.3 MB) stay in the nearer caches, where the merger's own work shows; 240
// frames (about 5 MB) still fit a large last-level cache; 4000 frames (about 80 MB) fit none,
// as the game's 3-35 MB videos and their MIX files together do not: that is the real run's rate.
constexpr int kFramesInCache = 16;
constexpr int kFramesInLastLevel = 240;
constexpr int kFramesInMemory = 4000;

// Frames of 12 to 30 KB: 13 rows of 0.8 to 2 KB and 2 KB of sound, like the game's videos.
struct Inputs {
    Bytes video;
    Bytes mix_whole;  // 13 rows per frame
    Bytes mix_subs;   // 2 rows per frame
    Bytes mix_subs2;
};

Inputs make_inputs(int frames) {
    Inputs made;
    talv::standin::VideoBuilder video;
    talv::standin::MixBuilder whole(13);
    talv::standin::MixBuilder subs(2);
    talv::standin::MixBuilder subs2(2);
    for (int i = 0; i < frames; ++i) {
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
}

// Built on first use, so a filtered run builds only the sizes it measures.
const Inputs& inputs(int frames) {
    if (frames == kFramesInCache) {
        static const Inputs in_cache = make_inputs(kFramesInCache);
        return in_cache;
    }
    if (frames == kFramesInLastLevel) {
        static const Inputs in_last_level = make_inputs(kFramesInLastLevel);
        return in_last_level;
    }
    static const Inputs in_memory = make_inputs(kFramesInMemory);
    return in_memory;
}

// Room for the largest rebuilt stream in its lower half and a copy source in its upper half.
std::vector<std::uint8_t>& work() {
    static std::vector<std::uint8_t> buffer(std::size_t{192} << 20);
    return buffer;
}

// Merges once in `mode`; returns the stream's length (0 on failure).
std::size_t merge_once(int mode, int frames) {
    const Inputs& in = inputs(frames);
    const talv::MergeMode merge_mode = mode == 1   ? talv::MergeMode::kSubsOnly
                                       : mode == 2 ? talv::MergeMode::kSecondMix
                                                   : talv::MergeMode::kMixOnly;
    const Bytes& mix1 = mode == 1 ? in.mix_subs : in.mix_whole;
    const Bytes empty;
    const Bytes& mix2 = mode == 2 ? in.mix_subs2 : empty;
    talv::FrameSizes sizes;
    const talv::MergedVideo merged =
        talv::merge_video_frames(work(), {in.video, mix1, mix2, frames, merge_mode}, sizes);
    return merged.frames == frames ? static_cast<std::size_t>(merged.stream_end - work().data())
                                   : 0;
}

void BM_MergeVideoFrames(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    const std::size_t length = merge_once(mode, frames);
    if (length == 0) {
        state.SkipWithError("merge failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(merge_once(mode, frames));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}
BENCHMARK(BM_MergeVideoFrames)
    ->ArgNames({"mode", "frames"})
    ->ArgsProduct({{0, 1, 2}, {kFramesInCache, kFramesInLastLevel, kFramesInMemory}})
    ->Unit(benchmark::kMicrosecond);

// The inputs as the real run meets them: files in the page cache, mapped afresh for every
// merge, so each page of a view is mapped at its first touch.
class MappedInput {
public:
    MappedInput(const Bytes& bytes, const char* name)
        : m_path(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + name) {
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        m_size = bytes.size();
        talv::Platform& os = talv::platform();
        m_ok = m_size != 0 && os.open_file(m_path.c_str(), talv::Access::Read, m_file) == 0 &&
               os.create_mapping(m_file, talv::Access::Read, 0, m_mapping) == 0;
    }
    ~MappedInput() {
        talv::Platform& os = talv::platform();
        if (m_mapping != talv::kNoHandle) (void)os.close_handle(m_mapping);  // best effort
        if (m_file != talv::kNoHandle) (void)os.close_handle(m_file);
        std::remove(m_path.c_str());
    }
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;

    // A fresh view of the whole file; empty when it cannot be mapped.
    std::span<const std::uint8_t> map() {
        std::uint8_t* view = nullptr;
        if (!m_ok || talv::platform().map_view(m_mapping, talv::Access::Read, 0, m_size, view) != 0) {
            return {};
        }
        return {view, m_size};
    }
    static void unmap(std::span<const std::uint8_t> view) {
        if (!view.empty()) (void)talv::platform().unmap_view(const_cast<std::uint8_t*>(view.data()));
    }

private:
    std::string m_path;
    std::size_t m_size = 0;
    talv::Handle m_file = talv::kNoHandle;
    talv::Handle m_mapping = talv::kNoHandle;
    bool m_ok = false;
};

void BM_MergeMappedVideo(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const Inputs& in = inputs(kFramesInMemory);
    const talv::MergeMode merge_mode = mode == 1   ? talv::MergeMode::kSubsOnly
                                       : mode == 2 ? talv::MergeMode::kSecondMix
                                                   : talv::MergeMode::kMixOnly;
    MappedInput video(in.video, "talv-bench-video.bin");
    MappedInput mix1(mode == 1 ? in.mix_subs : in.mix_whole, "talv-bench-mix1.bin");
    MappedInput mix2(in.mix_subs2, "talv-bench-mix2.bin");
    std::uint8_t* start = work().data();
    std::size_t length = 0;
    talv::FrameSizes sizes;
    for (auto _ : state) {
        const auto video_view = video.map();
        const auto mix1_view = mix1.map();
        const auto mix2_view = mode == 2 ? mix2.map() : std::span<const std::uint8_t>();
        const talv::MergedVideo merged = talv::merge_video_frames(
            std::span<std::uint8_t>(work()).first(work().size() / 2),
            {video_view, mix1_view, mix2_view, kFramesInMemory, merge_mode}, sizes);
        MappedInput::unmap(video_view);
        MappedInput::unmap(mix1_view);
        MappedInput::unmap(mix2_view);
        if (merged.frames != kFramesInMemory) {
            state.SkipWithError("merge failed");
            return;
        }
        length = static_cast<std::size_t>(merged.stream_end - start);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}
BENCHMARK(BM_MergeMappedVideo)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(
    benchmark::kMicrosecond);

// As many bytes as the merge in that mode writes, copied from the track video.
void BM_MemcpySameBytes(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    const std::size_t length = merge_once(mode, frames);
    if (length == 0) {
        state.SkipWithError("no merge to compare with");
        return;
    }
    // From the upper half of the work buffer to its start: both as cold or warm as the merge's.
    const std::uint8_t* source = work().data() + work().size() / 2;
    for (auto _ : state) {
        std::memcpy(work().data(), source, length);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}
BENCHMARK(BM_MemcpySameBytes)
    ->ArgNames({"mode", "frames"})
    ->ArgsProduct({{0, 1, 2}, {kFramesInCache, kFramesInLastLevel, kFramesInMemory}})
    ->Unit(benchmark::kMicrosecond);

// The hot spot alone: one merged row 0 from rows of realistic sizes (cache-resident).
struct RowInputs {
    Bytes first;
    Bytes second;
    std::vector<std::uint8_t> out;
    std::size_t merged_size;
};

RowInputs row_inputs(std::size_t row) {
    RowInputs in;
    in.first = talv::standin::make_chunk(0xFFFF, talv::standin::make_row_data(1500, 1));
    in.second = talv::standin::make_chunk(0xFFF8, talv::standin::make_row_data(row, 2));
    in.out.resize(3 * in.second.size() + 1024);
    std::uint8_t* end = talv::merge_jpeg_row(in.first.data(), in.second.data(), in.out.data(),
                                             in.out.data() + in.out.size());
    in.merged_size = static_cast<std::size_t>(end - in.out.data());
    return in;
}

void BM_MergeJpegRow(benchmark::State& state) {
    RowInputs in = row_inputs(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::uint8_t* end = talv::merge_jpeg_row(in.first.data(), in.second.data(), in.out.data(),
                                                 in.out.data() + in.out.size());
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.merged_size));
}
BENCHMARK(BM_MergeJpegRow)->ArgName("row")->Arg(800)->Arg(1500)->Arg(2000);

// As many bytes as the merged row, copied.
void BM_MemcpyRow(benchmark::State& state) {
    RowInputs in = row_inputs(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::memcpy(in.out.data(), in.second.data(), std::min(in.merged_size, in.second.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::min(in.merged_size, in.second.size())));
}
BENCHMARK(BM_MemcpyRow)->ArgName("row")->Arg(800)->Arg(1500)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
