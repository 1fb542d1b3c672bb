#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/output.h"
#include "mix/frames/jpeg_chunks.h"

namespace talv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Two rows of a picture, back to back.
// clang-format off
const Bytes kTwoChunks = {
    0xFF, 0xFF,                                      // type: row 0
    0x00, 0x04,                                      // L = 4: length field + 2 data bytes
    0x12, 0x34,                                      // row data
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // trailer
    0xFF, 0xF8,                                      // type: another row
    0x00, 0x02,                                      // L = 2: no row data, 12 bytes in all
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // trailer
};
// clang-format on

struct Walk {
    const std::uint8_t* end;
    std::string output;
    ChunkPointers chunks{};
};

Walk walk(const Bytes& data, int count, std::size_t expected_size) {
    Walk result;
    OutputCapture capture;
    result.end = walk_jpeg_chunks(data.data(), count, data.data() + expected_size,
                                  data.data() + data.size(), result.chunks);
    result.output = capture.text();
    return result;
}

TEST(WalkJpegChunks, StepsOverEachChunkAndItsTrailer) {
    const Walk result = walk(kTwoChunks, 2, 26);
    EXPECT_EQ(result.end, kTwoChunks.data() + 26);
    EXPECT_EQ(result.chunks[0], kTwoChunks.data());
    EXPECT_EQ(result.chunks[1], kTwoChunks.data() + 14);  // L + 10 after the first
    EXPECT_EQ(result.output, "");
}

TEST(WalkJpegChunks, EmptyRowTakesTwelveBytes) {
    const Bytes empty(kTwoChunks.begin() + 14, kTwoChunks.end());
    EXPECT_EQ(walk(empty, 1, 12).end, empty.data() + 12);
}

TEST(WalkJpegChunks, RowTypeIsNotCheckedByPosition) {
    // 0xFFF8 first and 0xFFFF second both pass; the merger checks which row needs which.
    Bytes swapped = kTwoChunks;
    swapped[1] = 0xF8;
    swapped[15] = 0xFF;
    EXPECT_NE(walk(swapped, 2, 26).end, nullptr);
}

TEST(WalkJpegChunks, ZeroChunksOnlyComparesTheEnd) {
    EXPECT_EQ(walk(kTwoChunks, 0, 0).end, kTwoChunks.data());
    const Walk result = walk(kTwoChunks, 0, 1);
    EXPECT_EQ(result.end, nullptr);
    EXPECT_EQ(result.output, "Size of JPEG data does not match the frame's header!\n");
}

TEST(WalkJpegChunks, EachFailureHasItsMessage) {
    struct Case {
        const char* name;
        std::size_t offset;  // byte changed in kTwoChunks (or none: SIZE_MAX)
        std::uint8_t value;
        std::size_t expected_size;
        const char* output;
    };
    // clang-format off
    const Case cases[] = {
        {"type fffe",        15, 0xFE, 26, "Unexpected JPEG chunk type 0xfffe!\n"},
        {"type 0000 first",   0, 0x00, 26, "Unexpected JPEG chunk type 0x00ff!\n"},
        {"trailer byte 0",    6, 0x01, 26, "Unexpected data at end of JPEG chunk!\n"},
        {"trailer byte 7",   13, 0x80, 26, "Unexpected data at end of JPEG chunk!\n"},
        {"2nd trailer last", 25, 0xFF, 26, "Unexpected data at end of JPEG chunk!\n"},
        {"ends before",  SIZE_MAX, 0,  27, "Size of JPEG data does not match the frame's header!\n"},
        {"ends after",   SIZE_MAX, 0,  25, "Size of JPEG data does not match the frame's header!\n"},
        {"L past data",       3, 0x20, 26, "JPEG chunk runs past the end of the data!\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = kTwoChunks;
        if (c.offset != SIZE_MAX) data[c.offset] = c.value;
        data.resize(std::max(data.size(), c.expected_size));
        const Walk result = walk(data, 2, c.expected_size);
        EXPECT_EQ(result.end, nullptr);
        EXPECT_EQ(result.output, c.output);
    }
}

TEST(WalkJpegChunks, SizeMismatchIsFoundAfterAllChunks) {
    // The 2nd chunk's trailer is only reached if the walk goes on past the expected end.
    Bytes data = kTwoChunks;
    data[25] = 0x01;
    EXPECT_EQ(walk(data, 2, 14).output, "Unexpected data at end of JPEG chunk!\n");
}

TEST(WalkJpegChunks, TruncatedAtEveryLengthFailsInsideTheData) {
    for (std::size_t length = 0; length < kTwoChunks.size(); ++length) {
        SCOPED_TRACE(length);
        // A copy of exactly `length` bytes, so any read past it is a heap overflow.
        const Bytes data(kTwoChunks.begin(), kTwoChunks.begin() + length);
        const Walk result = walk(data, 2, length);
        EXPECT_EQ(result.end, nullptr);
        EXPECT_EQ(result.output, "JPEG chunk runs past the end of the data!\n");
    }
}

TEST(WalkJpegChunks, MoreChunksThanAFrameHoldsFails) {
    const Walk result = walk(kTwoChunks, 17, 26);
    EXPECT_EQ(result.end, nullptr);
    EXPECT_EQ(result.output, "Unexpected JPEG chunk count 17!\n");
}

}  // namespace
}  // namespace talv
