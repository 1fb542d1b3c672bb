// Cue-sheet times and header addresses, against figures worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "disc/disc_time.h"

namespace talv {
namespace {

struct AddressCase {
    std::uint32_t sector;
    std::array<std::uint8_t, 3> address;
};

// 0 is 00:02:00; 4350 + 150 frames are 60 s; 4500 sectors are 60 s, so 4650 frames are 01:02:00; 449849 + 150 is the last
// frame two digits of minutes can say.
const AddressCase kAddresses[] = {
    {0, {0x00, 0x02, 0x00}},      {16, {0x00, 0x02, 0x16}},  {74, {0x00, 0x02, 0x74}},
    {75, {0x00, 0x03, 0x00}},     {4350, {0x01, 0x00, 0x00}},
    {4500, {0x01, 0x02, 0x00}},   {449849, {0x99, 0x59, 0x74}},
};

TEST(DiscTime, HeaderAddressesAreTheSectorPlus150InBcd) {
    for (const AddressCase& c : kAddresses) {
        SCOPED_TRACE(c.sector);
        // The two functions are held to each other as inverses. Sector 74 has to give 00:02:74 and
        // come back as 74, and sector 75 is where the frames roll over into the seconds.
        EXPECT_EQ(header_address(c.sector), c.address);
        EXPECT_EQ(sector_of_header_address(c.address), c.sector);
    }
}

TEST(DiscTime, AnAddressThatIsNotBcdOrInTheLeadInNamesNoSector) {
    // One fault to a case: a low digit above 9, 60 seconds, 75 frames, a high digit above 9. The
    // last two are valid BCD, but 00:01:74 is frame 149, one short of sector 0.
    const std::array<std::uint8_t, 3> bad[] = {
        {0x00, 0x02, 0x0A}, {0x00, 0x60, 0x00}, {0x00, 0x02, 0x75}, {0xA0, 0x00, 0x00},
        {0x00, 0x01, 0x74}, {0x00, 0x00, 0x00},
    };
    for (const auto& address : bad) EXPECT_EQ(sector_of_header_address(address), std::nullopt);
}

TEST(DiscTime, CueTimesAreFramesOfOneSector) {
    EXPECT_EQ(parse_cue_time("00:00:00"), 0u);
    EXPECT_EQ(parse_cue_time("00:02:00"), 150u);
    EXPECT_EQ(parse_cue_time("00:03:00"), 225u);
    // Fields of one digit are taken too: 62 seconds of 75 frames and 3 more are 4653, with no 150
    // added as in a header address.
    EXPECT_EQ(parse_cue_time("1:2:3"), 4653u);
    EXPECT_EQ(parse_cue_time("79:59:74"), 359999u);
    EXPECT_EQ(cue_time_text(225), "00:03:00");
    EXPECT_EQ(cue_time_text(359999), "79:59:74");
    for (const char* text : {"", "00:00", "00:60:00", "00:00:75", "000:00:00", "0a:00:00",
                             "00:00:00:00", "-1:00:00", "00::00", " 00:00:00"}) {
        EXPECT_EQ(parse_cue_time(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace talv
