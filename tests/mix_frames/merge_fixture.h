// A small video with its MIX files, built valid, kept as chunks too so tests can state what the
// merged stream must hold and where each field lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/parallel_parts.h"
#include "merge_model.h"
#include "mix/driver/mix_options.h"
#include "mix/frames/frame_merger.h"
#include "tools/standin/video_builder.h"

namespace talv::test {

// The options of a run in the mode.
inline MixOptions options_of(Mode mode) {
    MixOptions options;
    options.bMergeSubsOnly = mode == Mode::m1;
    options.bMergeSecondMix = mode == Mode::m2;
    return options;
}

struct MergeFixture {
    Mode mode = Mode::m1;
    std::vector<Chunks> track;
    std::vector<Bytes> sounds;
    std::vector<Chunks> mix1_rows;
    std::vector<Chunks> mix2_rows;
    Bytes video;
    Bytes mix1;
    Bytes mix2;

    // 1st MIX: the subs-only file (2 rows) in -m1, a whole picture (13 rows) otherwise;
    // 2nd MIX (-m2 only): 2 rows.
    MergeFixture(Mode m, int frames, std::size_t row_bytes = 40) : mode(m) {
        for (int i = 0; i < frames; ++i) {
            const auto seed = static_cast<std::uint32_t>(i);
            track.push_back(standin::make_rows(13, row_bytes, seed + 1, true));
            Bytes sound(24 + static_cast<std::size_t>(i));
            for (std::size_t k = 0; k < sound.size(); ++k) sound[k] = static_cast<std::uint8_t>(0xA0 + k + i);
            sounds.push_back(sound);
            mix1_rows.push_back(m == Mode::m1 ? standin::make_rows(2, 20, seed + 100, false)
                                              : standin::make_rows(13, row_bytes, seed + 100, true));
            if (m == Mode::m2) mix2_rows.push_back(standin::make_rows(2, 20, seed + 200, false));
        }
        rebuild();
    }

    void rebuild() {
        standin::VideoBuilder builder;
        for (std::size_t i = 0; i < track.size(); ++i) builder.add_frame(track[i], sounds[i]);
        video = builder.bytes();
        mix1 = mix_file(mix1_rows);
        mix2 = mode == Mode::m2 ? mix_file(mix2_rows) : Bytes{};
    }

    static Bytes mix_file(const std::vector<Chunks>& frames) {
        standin::MixBuilder builder(static_cast<std::uint8_t>(frames.empty() ? 0 : frames[0].size()));
        const Bytes skip1 = {0x51, 0x52, 0x53};
        const Bytes skip2 = {0x61, 0x62};
        for (const Chunks& rows : frames) builder.add_frame(rows, skip1, skip2);
        return builder.bytes();
    }

    int frames() const { return static_cast<int>(track.size()); }

    // Where frame i and its chunks lie in the track video.
    std::size_t track_frame_at(int i) const {
        std::size_t at = 0;
        for (int k = 0; k < i; ++k) at += standin::make_video_frame(track[k], sounds[k]).size();
        return at;
    }
    std::size_t track_row_at(int frame, int row) const {
        std::size_t at = track_frame_at(frame) + 4;
        for (int k = 0; k < row; ++k) at += track[frame][k].size();
        return at;
    }

    std::vector<Bytes> expected_frames() const {
        std::vector<Bytes> out;
        for (std::size_t i = 0; i < track.size(); ++i) {
            out.push_back(model_frame(mode, track[i], sounds[i], mix1_rows[i],
                                      mode == Mode::m2 ? mix2_rows[i] : Chunks{}));
        }
        return out;
    }
    Bytes expected_stream() const {
        Bytes out;
        for (const Bytes& frame : expected_frames()) out.insert(out.end(), frame.begin(), frame.end());
        return out;
    }
};

struct MergeRun {
    std::int32_t result = 0;
    Bytes stream;  // from the work start to the stored end (empty on failure)
    Bytes work;    // the whole work area, to look at what a failure wrote
    std::string output;
    bool end_cleared = false;
};

inline constexpr std::size_t kGuardBytes = 64;

inline constexpr std::size_t kAmpleRoom = SIZE_MAX;  // room for more than any merge of the inputs

// Runs the merger in the fixture's mode over a work buffer of `room` bytes, guarded on both
// sides, leaving the frame sizes in `sizes`, on up to `threads` threads.
inline MergeRun run_merge(FrameSizes& sizes, const MergeFixture& f,
                          std::size_t room = kAmpleRoom, int frames = -1,
                          const Bytes* video = nullptr, const Bytes* mix1 = nullptr,
                          const Bytes* mix2 = nullptr, RowOutput output = RowOutput::kStore,
                          unsigned threads = 1, PartPool* pool = nullptr) {
    if (room == kAmpleRoom) room = 2 * (f.video.size() + f.mix1.size() + f.mix2.size()) + 4096;
    Bytes buffer(room + 2 * kGuardBytes, 0xEE);
    std::uint8_t* start = buffer.data() + kGuardBytes;
    std::uint8_t* end_marker = start;  // not nullptr, so clearing is visible
    MergeRun run;
    {
        OutputCapture capture;
        const MergedVideo merged = merge_video_frames(
            {start, room}, {video ? *video : f.video, mix1 ? *mix1 : f.mix1,
                            mix2 ? *mix2 : f.mix2, frames < 0 ? f.frames() : frames,
                            selected_merge_mode(options_of(f.mode)), output, threads, nullptr,
                            pool},
            sizes);
        run.result = merged.frames;
        end_marker = merged.stream_end;
        run.output = capture.text();
    }
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
        EXPECT_EQ(buffer[i], 0xEE) << "guard before the work buffer, byte " << i;
        EXPECT_EQ(buffer[kGuardBytes + room + i], 0xEE) << "guard after the work buffer, byte " << i;
    }
    run.end_cleared = end_marker == nullptr;
    if (end_marker != nullptr) run.stream.assign(start, end_marker);
    run.work.assign(start, start + room);
    return run;
}

}  // namespace talv::test
