#include "mix/frames/frame_merger.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "common/output.h"
#include "common/parallel_parts.h"
#include "mix/frames/jpeg_chunks.h"
#include "mix/frames/mix_sections.h"

namespace talv {

namespace {

// One MIX file as the merger reads it, frame after frame.
struct MixReader {
    std::span<const std::uint8_t> file;
    const char* which;  // "1st" or "2nd"
    int chunks = 0;     // chunks per frame, from header byte 37
    std::size_t next = 0;
    ChunkPointers rows{};
};

// Each chunk's place follows from the length of the one before, so a walk over cold data waits
// for one cache miss after another. Asking for the frame after this one (as big as this one,
// inside the data) while this one is merged takes those misses off the path.
void prefetch_next(std::span<const std::uint8_t> data, std::size_t next, std::size_t size) {
    if (next >= data.size()) return;
    const std::size_t end = next + std::min(size, data.size() - next);
    for (std::size_t at = next; at < end; at += 64) __builtin_prefetch(data.data() + at);
}

[[nodiscard]] bool open_mix(MixReader& mix, std::int32_t frames, int chunks_needed) {
    MixSectionList list;
    if (!read_mix_section_list(mix.file, mix.which, list)) return false;
    if (list.frames != frames) {
        out_printf("Original ISO video contains %4d frames, %s MIX file contains %4d frames.\n",
                   frames, mix.which, list.frames);
        return false;
    }
    // The list reader saw the type-5 entry, so the header's byte 37 is there.
    mix.chunks = mix.file[kMixChunkCountOffset];
    if (mix.chunks < chunks_needed || mix.chunks > kMaxChunksPerFrame) {
        out_printf("%s MIX file has %d JPEG chunks per frame, expected %d to %d!\nAborting!\n",
                   mix.which, mix.chunks, chunks_needed, kMaxChunksPerFrame);
        return false;
    }
    mix.next = list.data_start;
    return true;
}

[[nodiscard]] bool read_mix_frame(MixReader& mix, std::int32_t index, bool rows_copied) {
    const std::size_t at =
        kMixSectionListOffset + kMixFrameEntriesSize * static_cast<std::size_t>(index);
    MixFrameSections sections;
    if (!read_mix_frame_sections(mix.file, index, sections)) {
        out_printf("Unexpected end of %s MIX file header at offset 0x%08x!\nAborting!\n",
                   mix.which, static_cast<unsigned>(at));
        return false;
    }
    if (sections.type[0] != kSectionPicture || sections.type[1] != kSectionSkipFirst ||
        sections.type[2] != kSectionSkipSecond) {
        out_printf("Unexpected section type in %s MIX file header at offset 0x%08x!\n",
                   mix.which, static_cast<unsigned>(at));
        out_printf("Expected section types 3,1,2 but got types %d,%d,%d.\nAborting!\n",
                   sections.type[0], sections.type[1], sections.type[2]);
        return false;
    }
    const std::size_t size = mix.file.size();
    if (mix.next > size || sections.size[0] > size - mix.next) {
        out_printf("Frame %d of %s MIX file runs past the end of the file!\nAborting!\n",
                   index, mix.which);
        return false;
    }
    const std::uint8_t* picture = mix.file.data() + mix.next;
    const std::uint8_t* end = walk_jpeg_chunks(picture, mix.chunks, picture + sections.size[0],
                                               mix.file.data() + size, mix.rows);
    if (end == nullptr) return false;
    // May point past the file; the next frame's check catches that.
    mix.next += std::size_t{sections.size[0]} + sections.size[1] + sections.size[2];
    if (rows_copied) prefetch_next(mix.file, mix.next, sections.size[0]);
    return true;
}

// One frame of the track video, checked and walked.
struct TrackFrame {
    ChunkPointers rows{};
    const std::uint8_t* sound = nullptr;
    std::uint16_t sound_size = 0;
};

[[nodiscard]] bool read_track_frame(std::span<const std::uint8_t> video, std::size_t& at,
                                    TrackFrame& frame, bool rows_copied) {
    const std::size_t left = at <= video.size() ? video.size() - at : 0;
    if (left < kFrameHeaderSize) {
        out_printf("\nISO video frame at 0x%08x runs past the end of the video's window!\n",
                   static_cast<unsigned>(at));
        return false;
    }
    const std::uint8_t* header = video.data() + at;
    const std::uint16_t picture_size = get_le16(header);
    const std::uint16_t sound_size = get_le16(header + 2);
    if (picture_size == 0 || sound_size == 0) {
        out_printf("\nUnexpected lack of ISO data at 0x%08x!\n", static_cast<unsigned>(at));
        return false;
    }
    if (kFrameHeaderSize + picture_size + sound_size > left) {
        out_printf("\nISO video frame at 0x%08x runs past the end of the video's window!\n",
                   static_cast<unsigned>(at));
        return false;
    }
    const std::uint8_t* picture = header + kFrameHeaderSize;
    if (picture[0] != 0xFF || picture[1] != 0xFF) {
        out_printf("\nUnexpected JPEG data type at 0x%08x!\n",
                   static_cast<unsigned>(at + kFrameHeaderSize));
        return false;
    }
    frame.sound = walk_jpeg_chunks(picture, kRowsPerFrame, picture + picture_size,
                                   video.data() + video.size(), frame.rows);
    if (frame.sound == nullptr) return false;
    frame.sound_size = sound_size;
    at += kFrameHeaderSize + picture_size + sound_size;
    // When only the trailers and the sound are used, fetching whole frames costs more
    // bandwidth than the waits it saves.
    if (rows_copied) prefetch_next(video, at, kFrameHeaderSize + picture_size + sound_size);
    return true;
}

int first_rows_needed(MergeMode mode) {
    switch (mode) {
    case MergeMode::kMixOnly:
        return kMixOnlyRowsNeeded;
    case MergeMode::kSecondMix:
        return kSecondMixFirstRowsNeeded;
    case MergeMode::kSubsOnly:
        break;
    }
    return kSubsOnlyRowsNeeded;
}

// What one merge reads from, frame after frame.
struct MergeInputs {
    MergeMode mode;
    RowOutput output;
    std::span<const std::uint8_t> video;
    MixReader first;
    MixReader second;
    std::size_t track_at = 0;
    TrackFrame track;
};

// Checks the MIX files' lists against the frame count and the mode's rows.
[[nodiscard]] bool open_inputs(MergeInputs& in, std::int32_t frames) {
    if (!open_mix(in.first, frames, first_rows_needed(in.mode))) return false;
    return in.mode != MergeMode::kSecondMix ||
           open_mix(in.second, frames, kSecondMixSubsRowsNeeded);
}

// Steps to frame `index` of every file the mode reads, checking each.
[[nodiscard]] bool read_frame_inputs(MergeInputs& in, std::int32_t index) {
    // Sizes alone read the chunks' ends, not their rows: fetching whole frames would cost more
    // bandwidth than the waits it saves.
    const bool store = in.output == RowOutput::kStore;
    if (!read_mix_frame(in.first, index, store)) return false;
    if (in.mode == MergeMode::kSecondMix && !read_mix_frame(in.second, index, store)) {
        return false;
    }
    return read_track_frame(in.video, in.track_at, in.track,
                            store && in.mode == MergeMode::kSubsOnly);
}

[[nodiscard]] std::uint8_t* merge_frame_rows(const MergeInputs& in, std::uint8_t* picture,
                                             std::uint8_t* work_end) {
    switch (in.mode) {
    case MergeMode::kSubsOnly:
        return merge_subs_only_frame(picture, work_end, in.track.rows, in.first.rows, in.output);
    case MergeMode::kSecondMix:
        return merge_second_mix_frame(picture, work_end, in.first.rows, in.second.rows,
                                      in.output);
    case MergeMode::kMixOnly:
        break;
    }
    return merge_mix_only_frame(picture, work_end, in.first.rows, in.output);
}

// Writes frame `index` at `out`: header, picture rows, the track frame's sound. Returns the
// position after it, or nullptr with one message printed.
[[nodiscard]] std::uint8_t* write_frame(const MergeInputs& in, std::int32_t index,
                                        std::uint8_t* out, std::uint8_t* work_end) {
    if (static_cast<std::size_t>(work_end - out) < kFrameHeaderSize) {
        out_printf("No buffer space for merged picture data!\nAborting!\n");
        return nullptr;
    }
    std::uint8_t* picture = out + kFrameHeaderSize;
    std::uint8_t* rows_end = merge_frame_rows(in, picture, work_end);
    if (rows_end == nullptr) return nullptr;

    const std::size_t picture_size = static_cast<std::size_t>(rows_end - picture);
    if (picture_size > kMaxPictureSize) {
        out_printf("Merged picture of frame %d takes %u bytes, more than a frame can hold!\n"
                   "Aborting!\n",
                   index, static_cast<unsigned>(picture_size));
        return nullptr;
    }
    const bool store = in.output == RowOutput::kStore;
    if (store) {
        put_le16(out, static_cast<std::uint16_t>(picture_size));
        put_le16(out + 2, in.track.sound_size);
    }
    if (in.track.sound_size > static_cast<std::size_t>(work_end - rows_end)) {
        out_printf("No buffer space for merged sound data!\nAborting!\n");
        return nullptr;
    }
    if (store) std::memcpy(rows_end, in.track.sound, in.track.sound_size);
    return rows_end + in.track.sound_size;
}

// The smallest share of one thread: fewer frames are not worth a thread's start.
constexpr std::int32_t kMinFramesPerPart = 32;

// Where frame `index` starts in each file the mode reads.
struct FrameStart {
    std::size_t first = 0;
    std::size_t second = 0;
    std::size_t track = 0;
};

// Follows the chain of frame places from the opened inputs, one header load per frame and no
// chunk walked: each frame's place comes from the sizes before it, as the merge steps through
// them. `known` counts the places found so far, for threads that size frames meanwhile. False
// when a place cannot be found so (the merge in order then fails there and says why).
[[nodiscard]] bool chain_frame_starts(const MergeInputs& in, std::span<FrameStart> starts,
                                      std::atomic<std::size_t>& known) {
    FrameStart at{in.first.next, in.second.next, in.track_at};
    for (std::size_t i = 0; i < starts.size(); ++i) {
        starts[i] = at;
        known.store(i + 1, std::memory_order_release);
        const auto index = static_cast<std::int32_t>(i);
        MixFrameSections sections;
        if (!read_mix_frame_sections(in.first.file, index, sections)) return false;
        at.first += std::size_t{sections.size[0]} + sections.size[1] + sections.size[2];
        if (in.mode == MergeMode::kSecondMix) {
            if (!read_mix_frame_sections(in.second.file, index, sections)) return false;
            at.second += std::size_t{sections.size[0]} + sections.size[1] + sections.size[2];
        }
        if (at.track > in.video.size() || in.video.size() - at.track < kFrameHeaderSize) {
            return false;
        }
        const std::uint8_t* header = in.video.data() + at.track;
        at.track += kFrameHeaderSize + std::size_t{get_le16(header)} + get_le16(header + 2);
    }
    return true;
}

// What a frame's rows are merged from, as the walk over its chunks found them.
struct WalkedFrame {
    ChunkPointers first{};
    ChunkPointers second{};
    TrackFrame track;
};

// Frames one thread sizes and then writes at a time, from a place the chain has found: a run
// of frames (about half a megabyte) is still in the thread's cache when it is written.
constexpr std::int32_t kFramesPerSizedRun = 32;

// Frames handed on at a time once the stream is written.
constexpr std::int32_t kFramesPerPiece = 16;

}  // namespace

// The merge shared out to threads by frames: each thread walks a run of frames from its start
// and sizes them; then (kStore), as soon as the runs before it have their places, writes them
// at the places their sizes give, from the rows the walk found, while the sources' bytes are
// still in its cache: no frame is walked twice nor read twice from memory. Prints nothing;
// false when any frame fails, or when the work cannot be shared out (the merge in order then
// runs and reports the first failure as always, and writes the whole stream again).
class SharedMerge {
public:
    SharedMerge(const MergeInputs& opened, std::span<std::uint8_t> work, std::int32_t frames,
                std::uint32_t* sizes, unsigned parts, PartPool* pool)
        : m_opened(opened),
          m_work(work),
          m_frames(frames),
          m_sizes(sizes),
          m_parts(parts),
          m_pool(pool) {}

    // Walks, sizes and checks every frame, and (kStore) writes it: item 0 follows the chain of
    // frame places, and the others size runs of frames from the places found so far while it
    // does (the chain took as long as sizing every frame on the threads), then write them once
    // every frame before the run has its place. Item 0 falls to the first thread to ask, not
    // always part 0's: a part whose thread could not be started runs before it. Runs are
    // handed out in order, so the run a thread waits for is already another's, or done.
    [[nodiscard]] bool size_frames() {
        const auto count = static_cast<std::size_t>(m_frames);
        m_starts.reset(new (std::nothrow) FrameStart[count]);
        m_offsets.reset(new (std::nothrow) std::size_t[count + 1]);
        const bool store = m_opened.output == RowOutput::kStore;
        std::unique_ptr<WalkedFrame[]> walked(
            store ? new (std::nothrow) WalkedFrame[std::size_t{kFramesPerSizedRun} * m_parts]
                  : nullptr);
        if (!m_starts || !m_offsets || (store && !walked)) return false;
        const auto runs =
            static_cast<std::size_t>((m_frames + kFramesPerSizedRun - 1) / kFramesPerSizedRun);
        std::atomic<std::size_t> known{0};
        std::atomic<bool> chain_broken{false};
        m_offsets[0] = 0;
        const std::size_t failed =
            run_items(1 + runs, m_parts, [&](std::size_t worker, std::size_t item) {
                if (item == 0) {
                    if (chain_frame_starts(m_opened, {m_starts.get(), count}, known)) return true;
                    chain_broken.store(true, std::memory_order_release);
                    return false;
                }
                const auto begin = static_cast<std::int32_t>(item - 1) * kFramesPerSizedRun;
                const std::int32_t end = std::min(m_frames, begin + kFramesPerSizedRun);
                WalkedFrame* const run_walked =
                    store ? walked.get() + worker * std::size_t{kFramesPerSizedRun} : nullptr;
                if (!await_start(begin, known, chain_broken) ||
                    !size_range(begin, end, run_walked)) {
                    m_places_broken.store(true, std::memory_order_release);
                    return false;
                }
                if (!store) return true;  // placed once every size is known, waiting for none
                if (!place_range(begin, end)) {
                    m_places_broken.store(true, std::memory_order_release);
                    return false;
                }
                write_range(begin, end, run_walked);
                return true;
            });
        if (failed < 1 + runs) return false;
        return store || place_range(0, m_frames);
    }

    std::uint8_t* stream_end() const {
        return m_work.data() + m_offsets[static_cast<std::size_t>(m_frames)];
    }

    // Hands the written stream on piece by piece, the threads taking the next piece to their
    // written() as they come free, and hands this thread the end of each piece in order (see
    // DeferredFrames::write).
    void write_frames(const DeferredFrames::PieceWritten& piece_written,
                      const std::function<void(const std::uint8_t* end)>& ready) {
        const std::int32_t pieces = (m_frames + kFramesPerPiece - 1) / kFramesPerPiece;
        std::unique_ptr<bool[]> written(
            new (std::nothrow) bool[static_cast<std::size_t>(pieces)]());
        if (!written || !piece_written) {
            if (piece_written) piece_written(0, m_offsets[static_cast<std::size_t>(m_frames)]);
            ready(stream_end());
            return;
        }
        std::mutex lock;  // guards written
        std::condition_variable piece_done;
        InOrderItems items(static_cast<std::size_t>(pieces));
        run(m_parts + 1, [&](std::size_t part) {
            if (part == 0) {
                for (std::int32_t p = 0; p < pieces; ++p) {
                    {
                        std::unique_lock<std::mutex> held(lock);
                        piece_done.wait(held, [&] { return written[p]; });
                    }
                    ready(m_work.data() + m_offsets[static_cast<std::size_t>(
                                              std::min(m_frames, (p + 1) * kFramesPerPiece))]);
                }
                return;
            }
            items.take(part - 1, [&](std::size_t, std::size_t piece) {
                const auto begin = static_cast<std::int32_t>(piece) * kFramesPerPiece;
                const std::int32_t end = std::min(m_frames, begin + kFramesPerPiece);
                piece_written(m_offsets[static_cast<std::size_t>(begin)],
                              m_offsets[static_cast<std::size_t>(end)]);
                {
                    const std::lock_guard<std::mutex> held(lock);
                    written[piece] = true;
                }
                piece_done.notify_one();  // the one thread that waits
                return true;
            });
        });
    }

private:
    void run(std::size_t count, const PartFunction& part) {
        if (m_pool != nullptr) {
            m_pool->run(count, part);
        } else {
            run_parts(count, part);
        }
    }

    [[nodiscard]] std::size_t run_items(std::size_t count, unsigned threads,
                                        const ItemFunction& item) {
        return m_pool != nullptr ? m_pool->run_in_order(count, threads, item)
                                 : run_in_order(count, threads, item);
    }

    // Waits until the chain has found where frame `begin` starts; false when it cannot.
    [[nodiscard]] static bool await_start(std::int32_t begin, const std::atomic<std::size_t>& known,
                                          const std::atomic<bool>& chain_broken) {
        const auto frame = static_cast<std::size_t>(begin);
        while (known.load(std::memory_order_acquire) <= frame) {
            if (chain_broken.load(std::memory_order_acquire)) {
                return known.load(std::memory_order_acquire) > frame;
            }
            std::this_thread::yield();
        }
        return true;
    }

    // Waits until every frame before `begin` has its place; false when one of them failed.
    [[nodiscard]] bool await_places(std::int32_t begin) const {
        const auto frame = static_cast<std::size_t>(begin);
        while (m_placed.load(std::memory_order_acquire) < frame) {
            if (m_places_broken.load(std::memory_order_acquire)) return false;
            std::this_thread::yield();
        }
        return true;
    }

    // Gives the sized frames [begin, end) their places after those before them. Each frame's
    // checks of room are met exactly when the stream ends in the buffer: false when this run
    // would end past it.
    [[nodiscard]] bool place_range(std::int32_t begin, std::int32_t end) {
        if (!await_places(begin)) return false;
        for (auto i = static_cast<std::size_t>(begin); i < static_cast<std::size_t>(end); ++i) {
            m_offsets[i + 1] = m_offsets[i] + m_sizes[i];
            if (m_offsets[i + 1] > m_work.size()) return false;
        }
        m_placed.store(static_cast<std::size_t>(end), std::memory_order_release);
        return true;
    }

    // Walks and sizes frames [begin, end) as if the stream started there, keeping what each
    // walk found in walked[0 ..] (kStore) for the writing; the stream's room is checked once the
    // frames before have their places.
    [[nodiscard]] bool size_range(std::int32_t begin, std::int32_t end, WalkedFrame* walked) {
        const OutputMute mute;
        MergeInputs in = m_opened;
        const FrameStart& start = m_starts[static_cast<std::size_t>(begin)];
        in.first.next = start.first;
        in.second.next = start.second;
        in.track_at = start.track;
        in.output = RowOutput::kSizesOnly;  // nothing is written yet
        std::uint8_t* const base = m_work.data();
        std::uint8_t* const work_end = base + m_work.size();
        for (std::int32_t i = begin; i < end; ++i) {
            if (!read_frame_inputs(in, i)) return false;
            std::uint8_t* const next = write_frame(in, i, base, work_end);
            if (next == nullptr) return false;
            m_sizes[i] = static_cast<std::uint32_t>(next - base);
            if (walked != nullptr) walked[i - begin] = {in.first.rows, in.second.rows, in.track};
        }
        return true;
    }

    // Writes walked frames [begin, end) at their places. Their room was checked with their
    // sizes, and the same rows give the same bytes, so no step fails or prints here.
    void write_range(std::int32_t begin, std::int32_t end, const WalkedFrame* walked_run) {
        const OutputMute mute;
        std::uint8_t* const work_end = m_work.data() + m_work.size();
        MergeInputs in = m_opened;
        for (std::int32_t i = begin; i < end; ++i) {
            const WalkedFrame& walked = walked_run[i - begin];
            in.first.rows = walked.first;
            in.second.rows = walked.second;
            in.track = walked.track;
            (void)write_frame(in, i, m_work.data() + m_offsets[static_cast<std::size_t>(i)],
                              work_end);
        }
    }

    MergeInputs m_opened;
    std::span<std::uint8_t> m_work;
    std::int32_t m_frames;
    std::uint32_t* m_sizes;
    unsigned m_parts;
    PartPool* m_pool;
    std::unique_ptr<FrameStart[]> m_starts;
    std::unique_ptr<std::size_t[]> m_offsets;  // where each frame starts in the stream, and its end
    std::atomic<std::size_t> m_placed{0};      // frames whose offsets are final, from the first
    std::atomic<bool> m_places_broken{false};  // a run failed: the runs after it wait no more
};

struct MergeDeferral {
    static void hold(DeferredFrames& deferred, std::unique_ptr<SharedMerge> merge) {
        deferred.m_merge = std::move(merge);
    }
};

DeferredFrames::DeferredFrames() = default;
DeferredFrames::~DeferredFrames() = default;

void DeferredFrames::write(const PieceWritten& written,
                           const std::function<void(const std::uint8_t* end)>& ready) {
    if (!m_merge) return;
    m_merge->write_frames(written, ready);
    m_merge.reset();
}

MergedVideo merge_video_frames(std::span<std::uint8_t> work, const MergeSources& sources,
                               FrameSizes& sizes) {
    const std::int32_t frames = sources.frames;
    if (frames <= 0) {
        out_printf("Video table gives %d frames for this video!\nAborting!\n", frames);
        return {};
    }
    MergeInputs in{sources.mode, sources.output, sources.video, {sources.mix1, "1st"},
                   {sources.mix2, "2nd"}, 0, {}};
    if (!open_inputs(in, frames)) return {};
    if (!sizes.allocate(frames)) return {};

    const unsigned threads = std::max(sources.threads, 1u);
    const unsigned parts = std::min<unsigned>(
        threads, static_cast<unsigned>(std::max(frames / kMinFramesPerPart, 1)));
    if (parts > 1) {
        std::unique_ptr<SharedMerge> shared(
            new (std::nothrow) SharedMerge(in, work, frames, sizes.pFrameSizes.get(), parts, sources.pool));
        if (shared && shared->size_frames()) {
            std::uint8_t* const end = shared->stream_end();
            if (sources.output == RowOutput::kStore) {
                if (sources.deferred != nullptr) {
                    MergeDeferral::hold(*sources.deferred, std::move(shared));
                } else {
                    shared->write_frames({}, [](const std::uint8_t*) {});
                }
            }
            return {end, frames};
        }
        // The merge in order finds the first failure, prints it and leaves the sizes as
        // always: those of the frames before it, zeros after.
        std::fill(sizes.pFrameSizes.get(), sizes.pFrameSizes.get() + frames, 0u);
    }

    std::uint8_t* const work_end = work.data() + work.size();
    std::uint8_t* out = work.data();
    for (std::int32_t i = 0; i < frames; ++i) {
        if (!read_frame_inputs(in, i)) return {};
        std::uint8_t* const next = write_frame(in, i, out, work_end);
        if (next == nullptr) return {};
        sizes.pFrameSizes[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(next - out);
        out = next;
    }
    sizes.nFrameSizes = frames;
    return {out, frames};
}

}  // namespace talv
