#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "common/output.h"
#include "merge_model.h"
#include "mix/frames/frame_merger.h"
#include "tools/standin/video_builder.h"

namespace talv {
namespace {

using test::Bytes;
using test::model_merged_row;

// Track row 0 with L = 132: exactly the 1033 frame bits (129 bytes and the top bit of one more).
Bytes first_row(std::uint8_t byte129) {
    Bytes row = {0xFF, 0xFF, 0x00, 0x84};  // type 0xFFFF, L = 132
    for (int i = 0; i < 129; ++i) row.push_back(static_cast<std::uint8_t>(i));  // frame bytes
    row.push_back(byte129);                                                     // its top bit counts
    row.insert(row.end(), 8, 0x00);                                             // trailer
    return row;
}

Bytes frame_bytes_of(const Bytes& first) { return Bytes(first.begin() + 4, first.begin() + 133); }

struct Merged {
    Bytes bytes;  // what was written, up to the returned position
    std::string output;
    bool ok;
};

Merged merge(const Bytes& first, const Bytes& second, std::size_t room = 0x30000,
             RowOutput output = RowOutput::kStore) {
    Bytes out(room + 16, 0xEE);  // 16 guard bytes past out_end
    OutputCapture capture;
    std::uint8_t* end =
        merge_jpeg_row(first.data(), second.data(), out.data(), out.data() + room, output);
    for (std::size_t i = room; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "guard " << i;
    Merged result{{}, capture.text(), end != nullptr};
    if (end != nullptr) result.bytes.assign(out.data(), end);
    return result;
}

// Row 1 chunks as stored, with the merged bytes that must follow the 129 frame bytes.
struct WorkedCase {
    const char* name;
    std::uint8_t byte129;  // its top bit is the first carry
    Bytes second;
    Bytes tail;            // merged bytes after the frame bytes, before the trailer
    std::uint16_t length;
};

TEST(MergeJpegRow, WorkedExamples) {
    // clang-format off
    const WorkedCase cases[] = {
        {"empty row: L = 2 gives 134", 0x80,
         {0xFF, 0xF8, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0},
         {0x80, 0x00,    // the carry and the two trailer zeros the count takes, shifted
          0x00},         // the last carry
         134},
        {"stuffed input, stuffed output", 0x80,
         {0xFF, 0xF8, 0x00, 0x04, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0, 0},
         {0xFF, 0x00,    // 1 + 0xFF >> 1, restuffed; the input 0x00 carried no bits
          0x80, 0x00,    // the 0xFF's low bit, then the trailer zeros
          0x00},
         136},
        {"odd count gets a pad", 0x00,
         {0xFF, 0xF8, 0x00, 0x04, 0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0, 0},
         {0x7F, 0x80, 0x00, 0x00,
          0x00},         // pad: 135 becomes 136
         136},
        {"0xFE after a set carry becomes 0xFF", 0x80,
         {0xFF, 0xF8, 0x00, 0x04, 0xFE, 0x01, 0, 0, 0, 0, 0, 0, 0, 0},
         {0xFF, 0x00, 0x00, 0x80, 0x00, 0x00,
          0x00},         // pad: 137 becomes 138
         138},
    };
    // clang-format on
    for (const WorkedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes first = first_row(c.byte129);
        Bytes expected = {0xFF, 0xFF, static_cast<std::uint8_t>(c.length >> 8),
                          static_cast<std::uint8_t>(c.length)};
        const Bytes frame = frame_bytes_of(first);
        expected.insert(expected.end(), frame.begin(), frame.end());
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        expected.insert(expected.end(), 8, 0x00);
        ASSERT_EQ(expected.size(), c.length + 10u);
        const Merged merged = merge(first, c.second);
        ASSERT_TRUE(merged.ok) << merged.output;
        EXPECT_EQ(merged.bytes, expected);
        EXPECT_EQ(merged.bytes, model_merged_row(first, c.second));
        EXPECT_EQ(merged.output, "");
    }
}

TEST(MergeJpegRow, EveryOutputFFIsFollowedByAStuffedZero) {
    // Dense 0xFF 0x00 and 0xFE input, so the stuffing paths run on every byte position.
    Bytes raw;
    for (int i = 0; i < 300; ++i) raw.push_back(i % 3 == 0 ? 0xFF : (i % 3 == 1 ? 0xFE : 0x01));
    const Bytes second = standin::make_chunk(0xFFF8, standin::stuff_row_bits(raw));
    const Merged merged = merge(first_row(0x80), second);
    ASSERT_TRUE(merged.ok);
    for (std::size_t i = 4; i + 1 < merged.bytes.size(); ++i) {
        if (merged.bytes[i] == 0xFF) {
            EXPECT_EQ(merged.bytes[i + 1], 0x00) << i;
        }
    }
    EXPECT_EQ(merged.bytes, model_merged_row(first_row(0x80), second));
}

TEST(MergeJpegRow, MatchesTheBitModelOverManyRows) {
    // Row sizes around the word size and realistic ones; densities from none to mostly 0xFF.
    const std::size_t sizes[] = {0, 1, 5, 7, 8, 9, 15, 16, 17, 63, 64, 65, 1500, 2300};
    const unsigned densities[] = {0, 4, 64, 200, 255};  // chance in 256 of 0xFE/0xFF
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (std::size_t size : sizes) {
        for (unsigned density : densities) {
            for (int round = 0; round < 4; ++round) {
                Bytes raw(size);
                for (auto& b : raw) {
                    b = (next() & 0xFF) < density ? static_cast<std::uint8_t>(0xFE | (next() & 1))
                                                  : static_cast<std::uint8_t>(next());
                }
                const Bytes first = first_row(static_cast<std::uint8_t>(next()));
                const Bytes second = standin::make_chunk(0xFFF8, standin::stuff_row_bits(raw));
                SCOPED_TRACE(testing::Message() << size << " bytes, density " << density);
                const Bytes expected = model_merged_row(first, second);
                const Merged merged = merge(first, second);
                ASSERT_TRUE(merged.ok);
                EXPECT_EQ(merged.bytes, expected);
                EXPECT_EQ(merged.bytes.size() % 2, 0u);  // header, even length, trailer
                // With just the room it needs: same bytes, and the guard after it untouched.
                const Merged tight = merge(first, second, expected.size());
                ASSERT_TRUE(tight.ok) << tight.output;
                EXPECT_EQ(tight.bytes, expected);
            }
        }
    }
}

TEST(MergeJpegRow, LongerFrameBitsRowKeepsOnlyItsFrameBits) {
    // Track row 0's own row bits after the 1033 frame bits are dropped.
    Bytes first = standin::make_chunk(0xFFFF, standin::make_row_data(400, 7));
    const Bytes second = standin::make_chunk(0xFFF8, standin::make_row_data(50, 8));
    const Merged merged = merge(first, second);
    ASSERT_TRUE(merged.ok);
    EXPECT_EQ(merged.bytes, model_merged_row(first, second));
}

TEST(MergeJpegRow, BufferRoomIsCheckedExactly) {
    const Bytes first = first_row(0x80);
    const Bytes second = standin::make_chunk(0xFFF8, standin::make_row_data(300, 3));
    const Bytes expected = model_merged_row(first, second);
    const Merged fits = merge(first, second, expected.size());
    ASSERT_TRUE(fits.ok) << fits.output;
    EXPECT_EQ(fits.bytes, expected);
    for (std::size_t room : {expected.size() - 1, expected.size() - 9, std::size_t{0}}) {
        SCOPED_TRACE(room);
        const Merged short_room = merge(first, second, room);
        EXPECT_FALSE(short_room.ok);
        EXPECT_EQ(short_room.output, "No buffer space for merged picture data!\nAborting!\n");
    }
}

TEST(MergeJpegRow, EachFailureHasItsMessage) {
    const Bytes good_first = first_row(0);
    const Bytes good_second = {0xFF, 0xF8, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes first_wrong = good_first;
    first_wrong[1] = 0xF8;
    Bytes second_wrong = good_second;
    second_wrong[1] = 0xFF;
    // L = 131: the 1033rd frame bit would be read from the trailer.
    const Bytes first_short = standin::make_chunk(0xFFFF, Bytes(129, 0x11));
    struct Case {
        const char* name;
        const Bytes& first;
        const Bytes& second;
        const char* output;
    };
    const Case cases[] = {
        {"1st type", first_wrong, good_second, "merge_jpeg_row - 1st line of data is wrong type!\n"},
        {"both types", first_wrong, second_wrong, "merge_jpeg_row - 1st line of data is wrong type!\n"},
        {"2nd type", good_first, second_wrong, "merge_jpeg_row - 2nd line of data is wrong type!\n"},
        {"1st short", first_short, good_second, "merge_jpeg_row - 1st line of data is too short!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Merged merged = merge(c.first, c.second);
        EXPECT_FALSE(merged.ok);
        EXPECT_EQ(merged.output, c.output);
    }
}

TEST(MergeJpegRow, RowTooLongForItsLengthFieldFails) {
    // 0x01 0xFE repeated: each pair comes out as three bytes (0x00, then 0xFF stuffed).
    Bytes raw;
    for (int i = 0; i < 30000; ++i) {
        raw.push_back(0x01);
        raw.push_back(0xFE);
    }
    const Bytes second = standin::make_chunk(0xFFF8, raw);
    const Merged merged = merge(first_row(0), second, 0x40000);
    EXPECT_FALSE(merged.ok);
    EXPECT_EQ(merged.output, "merge_jpeg_row - merged line of data is too long!\n");
}

// Sizes alone: the same end and the same refusals as the store, near the length field's limit
// and at every room around the row's size, with no byte written.
TEST(MergeJpegRow, SizesOnlyEndWhereTheStoreEnds) {
    // 3 bytes out per pair after 132 of the rest: the length field overflows past 21801 pairs.
    for (int pairs : {10, 21800, 21801, 21802, 30000}) {
        SCOPED_TRACE(pairs);
        Bytes raw;
        for (int i = 0; i < pairs; ++i) {
            raw.push_back(0x01);
            raw.push_back(0xFE);
        }
        const Bytes second = standin::make_chunk(0xFFF8, raw);
        const Merged stored = merge(first_row(0), second, 0x40000);
        const std::size_t whole = stored.ok ? stored.bytes.size() : 0x40000;
        for (std::size_t room : {whole - 1, whole, std::size_t{0x40000}}) {
            SCOPED_TRACE(room);
            const Merged by_store = merge(first_row(0), second, room);
            const Merged by_size = merge(first_row(0), second, room, RowOutput::kSizesOnly);
            EXPECT_EQ(by_size.ok, by_store.ok);
            EXPECT_EQ(by_size.output, by_store.output);
            EXPECT_EQ(by_size.bytes.size(), by_store.bytes.size());
            EXPECT_EQ(std::count(by_size.bytes.begin(), by_size.bytes.end(), 0xEE),
                      static_cast<std::ptrdiff_t>(by_size.bytes.size()));
        }
    }
}

}  // namespace
}  // namespace talv
