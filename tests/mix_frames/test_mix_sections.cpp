#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/output.h"
#include "mix/frames/mix_sections.h"

namespace talv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A MIX header with two frames and a type-4 entry between them.
Bytes two_frame_list() {
    Bytes mix(52, 0x00);  // bytes 0-51: not read, but for byte 37 (chunks per frame)
    mix[37] = 13;
    // clang-format off
    const Bytes list = {
        0x10, 0x00,  0x03, 0x00,  // frame 0 picture: 16 bytes, type 3
        0x02, 0x00,  0x01, 0x00,  // frame 0 type-1 section: 2 bytes
        0x01, 0x00,  0x02, 0x00,  // frame 0 type-2 section: 1 byte
        0x99, 0x99,  0x04, 0x00,  // type 4: passed over by the count
        0x20, 0x00,  0x03, 0x00,  // frame 1 picture: 32 bytes
        0x00, 0x00,  0x01, 0x00,  // frame 1 type-1 section: empty
        0x00, 0x00,  0x02, 0x00,  // frame 1 type-2 section: empty
        0xAB, 0xCD,  0x05, 0x00,  // type 5: the end (its size is not read)
    };
    // clang-format on
    mix.insert(mix.end(), list.begin(), list.end());
    return mix;
}

Bytes list_of(int frames) {
    Bytes mix(52, 0x00);
    for (int i = 0; i < frames; ++i) {
        const Bytes triple = {0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00};
        mix.insert(mix.end(), triple.begin(), triple.end());
    }
    mix.insert(mix.end(), {0x00, 0x00, 0x05, 0x00});
    return mix;
}

TEST(MixSectionList, CountsPictureEntriesUpToTheEnd) {
    const Bytes mix = two_frame_list();
    MixSectionList list;
    ASSERT_TRUE(read_mix_section_list(mix, "1st", list));
    EXPECT_EQ(list.frames, 2);
    EXPECT_EQ(list.list_end, 84u);
    EXPECT_EQ(list.data_start, 2048u);
}

TEST(MixSectionList, DataStartsAtTheSectorAfterTheList) {
    struct Case {
        int frames;
        std::size_t list_end;
        std::size_t data_start;
    };
    // clang-format off
    const Case cases[] = {
        {  0,   56, 2048},
        {  1,   68, 2048},
        {166, 2048, 2048},  // the list fills the first sector exactly
        {167, 2060, 4096},
        {170, 2096, 4096},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        const Bytes mix = list_of(c.frames);
        MixSectionList list;
        ASSERT_TRUE(read_mix_section_list(mix, "1st", list));
        EXPECT_EQ(list.frames, c.frames);
        EXPECT_EQ(list.list_end, c.list_end);
        EXPECT_EQ(list.data_start, c.data_start);
    }
}

TEST(MixSectionList, TheFirstEndEntryWins) {
    Bytes mix = list_of(3);
    mix[52 + 12 + 2] = 0x05;  // frame 1's picture entry becomes an end
    MixSectionList list;
    ASSERT_TRUE(read_mix_section_list(mix, "1st", list));
    EXPECT_EQ(list.frames, 1);
    EXPECT_EQ(list.list_end, 68u);
}

TEST(MixSectionList, TruncatedAtEveryLengthFailsWithItsMessage) {
    const Bytes whole = two_frame_list();
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes mix(whole.begin(), whole.begin() + length);
        OutputCapture capture;
        MixSectionList list;
        EXPECT_FALSE(read_mix_section_list(mix, length % 2 ? "2nd" : "1st", list));
        EXPECT_EQ(capture.text(), std::string("Section list of ") + (length % 2 ? "2nd" : "1st") +
                                      " MIX file runs past the end of the file!\nAborting!\n");
    }
}

TEST(MixSectionList, FrameEntriesAreReadAsSizeTypePairs) {
    const Bytes mix = two_frame_list();
    MixFrameSections sections;
    ASSERT_TRUE(read_mix_frame_sections(mix, 0, sections));
    EXPECT_EQ(sections.size[0], 16);
    EXPECT_EQ(sections.size[1], 2);
    EXPECT_EQ(sections.size[2], 1);
    EXPECT_EQ(sections.type[0], 3);
    EXPECT_EQ(sections.type[1], 1);
    EXPECT_EQ(sections.type[2], 2);
    // Frame 1 by position holds the type-4 entry: 4, 3, 1.
    ASSERT_TRUE(read_mix_frame_sections(mix, 1, sections));
    EXPECT_EQ(sections.type[0], 4);
    EXPECT_EQ(sections.type[1], 3);
    EXPECT_EQ(sections.type[2], 1);
    // Frame 2 would need bytes 76 to 87; the file has 84.
    EXPECT_FALSE(read_mix_frame_sections(mix, 2, sections));
}

}  // namespace
}  // namespace talv
