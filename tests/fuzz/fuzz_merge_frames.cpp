// Fuzzes the frame merger in each mode over fuzzed MIX files and a fuzzed track video.
//   byte 0: mode (% 3: -m0, -m1, -m2)    byte 1: F (1 to 4)
//   bytes 2-3, 4-5: lengths of the 1st and 2nd MIX file (LE)    bytes 6-7: work room (LE, 0: ample)
//   then the 1st MIX file, the 2nd MIX file, and the rest is the track video.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/output.h"
#include "mix/frames/frame_merger.h"
#include "mix/frames/jpeg_chunks.h"

namespace {

// '#' matches one printed number: blanks, a minus, then digits (decimal or hex).
bool matches(const char* pattern, const std::string& text) {
    // Position in the text. It moves past a whole number at each '#' and past one character for
    // any other pattern character.
    std::size_t t = 0;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p == '#') {
            while (t < text.size() && text[t] == ' ') ++t;  // %4d pads with blanks
            if (t < text.size() && text[t] == '-') ++t;
            // At least one digit must follow. Digits are taken greedily, hex letters included, so
            // a pattern must not put a letter from a to f straight after '#'.
            const std::size_t start = t;
            while (t < text.size() && std::isxdigit(static_cast<unsigned char>(text[t]))) ++t;
            if (t == start) return false;
        } else if (t >= text.size() || text[t++] != *p) {
            return false;
        }
    }
    // Leftover text is a mismatch, so a known message followed by a second one does not pass.
    return t == text.size();
}

// clang-format off
const char* const aMessages[] = {
    "Video table gives # frames for this video!\nAborting!\n",
    "Section list of 1st MIX file runs past the end of the file!\nAborting!\n",
    "Section list of 2nd MIX file runs past the end of the file!\nAborting!\n",
    "Original ISO video contains # frames, 1st MIX file contains # frames.\n",
    "Original ISO video contains # frames, 2nd MIX file contains # frames.\n",
    "1st MIX file has # JPEG chunks per frame, expected # to #!\nAborting!\n",
    "2nd MIX file has # JPEG chunks per frame, expected # to #!\nAborting!\n",
    "Unexpected end of 1st MIX file header at offset 0x#!\nAborting!\n",
    "Unexpected end of 2nd MIX file header at offset 0x#!\nAborting!\n",
    "Unexpected section type in 1st MIX file header at offset 0x#!\nExpected section types 3,1,2 but got types #,#,#.\nAborting!\n",
    "Unexpected section type in 2nd MIX file header at offset 0x#!\nExpected section types 3,1,2 but got types #,#,#.\nAborting!\n",
    "Frame # of 1st MIX file runs past the end of the file!\nAborting!\n",
    "Frame # of 2nd MIX file runs past the end of the file!\nAborting!\n",
    "Unexpected JPEG chunk type 0x#!\n",
    "Unexpected data at end of JPEG chunk!\n",
    "Size of JPEG data does not match the frame's header!\n",
    "JPEG chunk runs past the end of the data!\n",
    "\nISO video frame at 0x# runs past the end of the video's window!\n",
    "\nUnexpected lack of ISO data at 0x#!\n",
    "\nUnexpected JPEG data type at 0x#!\n",
    "merge_jpeg_row - 1st line of data is wrong type!\n",
    "merge_jpeg_row - 1st line of data is too short!\n",
    "merge_jpeg_row - 2nd line of data is wrong type!\n",
    "merge_jpeg_row - merged line of data is too long!\n",
    "No buffer space for merged picture data!\nAborting!\n",
    "No buffer space for merged sound data!\nAborting!\n",
    "Merged picture of frame # takes # bytes, more than a frame can hold!\nAborting!\n",
    "Cannot allocate memory for the frame sizes.\nAborting!\n",
};
// clang-format on

bool one_known_message(const std::string& text) {
    // The whole captured text has to equal one entry, line breaks included. A new or reworded
    // message in the merger needs its pattern in this table, or the fuzzer aborts.
    for (const char* message : aMessages) {
        if (matches(message, text)) return true;
    }
    return false;
}

// Every rebuilt frame: header, 13 chunks that end at P, S bytes of sound, its size recorded.
bool well_formed(const std::uint8_t* start, const std::uint8_t* end, std::int32_t frames,
                 const talv::FrameSizes& frame_sizes, talv::MergeMode mode) {
    const auto sizes = frame_sizes.view();
    // The table must hold one size per frame; this also keeps the indexing in the loop in range.
    if (sizes.size() != static_cast<std::size_t>(frames)) return false;
    const std::uint8_t* frame = start;
    talv::ChunkPointers chunks{};
    talv::OutputCapture quiet;
    for (std::int32_t i = 0; i < frames; ++i) {
        // Comparing the bytes left, rather than forming frame + 4, avoids a pointer past the end
        // of the buffer.
        if (end - frame < 4) return false;
        const std::size_t picture = talv::get_le16(frame);
        const std::size_t sound = talv::get_le16(frame + 2);
        // With P = 100 and S = 20 the frame takes 4 + 100 + 20 = 124 bytes. This has to hold
        // before the chunks are walked, or the walk could leave the stream.
        if (static_cast<std::size_t>(end - frame) < 4 + picture + sound) return false;
        if (talv::walk_jpeg_chunks(frame + 4, 13, frame + 4 + picture, frame + 4 + picture,
                                   chunks) == nullptr) {
            return false;
        }
        // In -m1 mode the first chunk of each picture must have type 0xFFFF.
        if (mode == talv::MergeMode::kSubsOnly && talv::chunk_type(chunks[0]) != 0xFFFF) return false;
        // The recorded size counts the 4 header bytes as well as the picture and the sound.
        if (sizes[static_cast<std::size_t>(i)] != 4 + picture + sound) return false;
        frame += 4 + picture + sound;
    }
    // The frames must fill the stream exactly, with no bytes left before its reported end.
    return frame == end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 8) return 0;
    const int mode = input[0] % 3;
    // Gives 1 to 4 frames: a byte of 0 gives 1, and 7 gives 1 + 3 = 4.
    const std::int32_t frames = 1 + input[1] % 4;
    const std::size_t mix1_size = talv::get_le16(input + 2);
    const std::size_t mix2_size = talv::get_le16(input + 4);
    std::size_t room = talv::get_le16(input + 6);
    // Lengths of 10 and 20 need at least 38 input bytes; with exactly 38 the video is empty. The
    // sum can't overflow, as both lengths are 16-bit.
    if (8 + mix1_size + mix2_size > size) return 0;
    // Exact copies, so a read past any of them is a heap overflow.
    const std::vector<std::uint8_t> mix1(input + 8, input + 8 + mix1_size);
    const std::vector<std::uint8_t> mix2(input + 8 + mix1_size, input + 8 + mix1_size + mix2_size);
    const std::vector<std::uint8_t> video(input + 8 + mix1_size + mix2_size, input + size);
    // A 1000-byte input then gets 5024 bytes of room. Other values are used as they are, down to a
    // single byte, so running out of room is tried too.
    if (room == 0) room = 4 * size + 1024;

    const talv::MergeMode merge_mode = mode == 1   ? talv::MergeMode::kSubsOnly
                                       : mode == 2 ? talv::MergeMode::kSecondMix
                                                   : talv::MergeMode::kMixOnly;
    talv::FrameSizes sizes;
    constexpr std::size_t kGuard = 64;
    // The work room sits between two 64-byte guards, and all of it starts as 0xEE.
    std::vector<std::uint8_t> buffer(room + 2 * kGuard, 0xEE);
    std::uint8_t* start = buffer.data() + kGuard;
    talv::OutputCapture capture;
    const std::vector<std::uint8_t> no_mix2;
    // The second MIX file is passed only in mode 2. In the other modes its bytes are still cut
    // from the input, so the layout does not depend on the mode.
    const talv::MergedVideo merged = talv::merge_video_frames(
        {start, room}, {video, mix1, mode == 2 ? mix2 : no_mix2, frames, merge_mode}, sizes);
    const std::int32_t result = merged.frames;
    std::uint8_t* const end = merged.stream_end;
    // Checked before the result, so a stray write is caught whether the merge succeeded or failed.
    for (std::size_t i = 0; i < kGuard; ++i) {
        if (buffer[i] != 0xEE || buffer[kGuard + room + i] != 0xEE) std::abort();
    }
    if (result == frames) {
        // Success must be silent and end inside the room. This comes before well_formed, which
        // reads everything up to end.
        if (!capture.text().empty() || end == nullptr || end < start || end > start + room) std::abort();
        if (!well_formed(start, end, frames, sizes, merge_mode)) std::abort();
    } else {
        // A failure must give -1, a null end and exactly one known message.
        if (result != -1 || end != nullptr || !one_known_message(capture.text())) std::abort();
    }
    return 0;
}
