// Raw sectors: the writers against sectors put together by hand from the layout (offsets
// written out here), the checker's faults for single changed bytes, and the new address of a
// gap's sectors of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "disc/ecc.h"
#include "disc/edc.h"
#include "disc/sector_codec.h"
#include "tests/disc/codec_paths.h"

namespace talv {
namespace {

// Every test here is a TEST_P on this fixture, so none may depend on which parameter value it runs
// under.
class SectorCodec : public CodecPathTest {};
TALV_ON_EACH_CODEC_PATH(SectorCodec);

using Sector = std::array<std::uint8_t, 2352>;
using Address = std::array<std::uint8_t, 3>;

constexpr std::array<std::uint8_t, 12> kSync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// File 1, channel 0, submode: data (0x08), form 1; coding 0.
constexpr std::array<std::uint8_t, 4> kForm1Subheader = {0x01, 0x00, 0x08, 0x00};
// As above with the form 2 bit.
constexpr std::array<std::uint8_t, 4> kForm2Subheader = {0x01, 0x00, 0x28, 0x00};

// Repeatable data from a linear congruential generator. The top byte is taken because the low bits
// of such a generator repeat after short cycles.
std::vector<std::uint8_t> patterned(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

// The caller keeps at plus the length within 2352, as the copy does not check it.
void put(Sector& s, std::size_t at, std::span<const std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), s.begin() + static_cast<std::ptrdiff_t>(at));
}

// Covers the bytes from "from" up to but not including "at", and stores the EDC at "at", least
// significant byte first: 0x2B6813C5 becomes C5 13 68 2B. All covered bytes must be in place
// before the call.
void put_edc(Sector& s, std::size_t from, std::size_t at) {
    const std::uint32_t edc = edc_of(std::span<const std::uint8_t>(s).subspan(from, at - from));
    for (std::size_t i = 0; i < 4; ++i) s[at + i] = static_cast<std::uint8_t>(edc >> (8 * i));
}

// A view, not a copy, so encode_ecc writes its parity into the sector itself. It runs from the
// header at byte 12 to the end, which makes each block offset the sector offset less 12.
std::span<std::uint8_t, 2340> block_of(Sector& s) { return std::span(s).subspan<12, 2340>(); }

// The order matters: the EDC covers sync, header and user data, and the parity covers the EDC, so
// each step needs the ones before it. Bytes 2068 to 2075 stay zero from the initializer and are
// covered by the parity too.
Sector hand_made_mode1(const Address& address, std::span<const std::uint8_t> user) {
    Sector s{};
    put(s, 0, kSync);
    put(s, 12, address);
    s[15] = 0x01;
    put(s, 16, user);
    put_edc(s, 0, 2064);
    encode_ecc(block_of(s));
    return s;
}

// The EDC starts at the subheader and covers 2056 bytes, 16 to 2071, leaving out sync and header.
// The address and mode go in after the parity; put in earlier, they would enter it and give a
// different sector.
Sector hand_made_form1(const Address& address, std::span<const std::uint8_t> user) {
    Sector s{};
    put(s, 0, kSync);
    put(s, 16, kForm1Subheader);
    put(s, 20, kForm1Subheader);
    put(s, 24, user);
    put_edc(s, 16, 2072);
    encode_ecc(block_of(s));  // header still zero
    put(s, 12, address);
    s[15] = 0x02;
    return s;
}

// 2324 bytes of user data fill 24 to 2347, the EDC takes the last four bytes, and there is no
// parity. The header may go in at any point, since the EDC starts at byte 16.
Sector hand_made_form2(const Address& address, std::span<const std::uint8_t> user) {
    Sector s{};
    put(s, 0, kSync);
    put(s, 12, address);
    s[15] = 0x02;
    put(s, 16, kForm2Subheader);
    put(s, 20, kForm2Subheader);
    put(s, 24, user);
    put_edc(s, 16, 2348);
    return s;
}

// EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
// Later tests take the result as their good sector; its bytes are compared with hand_made_mode1 in
// the layout test below.
Sector mode1(std::uint32_t sector, std::span<const std::uint8_t> user) {
    Sector s{};
    EXPECT_EQ(encode_mode1(sector, user, s), EncodeStatus::Written);
    return s;
}

// Always uses kForm1Subheader, the one hand_made_form1 writes, so the two can be compared byte for
// byte.
Sector form1(std::uint32_t sector, std::span<const std::uint8_t> user) {
    Sector s{};
    EXPECT_EQ(encode_mode2_form1(sector, kForm1Subheader, user, s), EncodeStatus::Written);
    return s;
}

// Bit n stands for the fault whose enumerator has the value n, the form in which the tests compare
// SectorCheck::faults. Comparing the whole mask also catches faults that should not be there.
std::uint8_t faults_of(std::initializer_list<SectorFault> faults) {
    unsigned bits = 0;
    for (const SectorFault f : faults) bits |= 1u << static_cast<unsigned>(f);
    return static_cast<std::uint8_t>(bits);
}

TEST_P(SectorCodec, SectorZeroWithZeroUserData) {
    const std::vector<std::uint8_t> zeros(2048, 0);
    const Sector s = mode1(0, zeros);
    EXPECT_TRUE(std::equal(kSync.begin(), kSync.end(), s.begin()));
    // Sector 0 lies 150 frames, two seconds, into the disc's addresses, so it is 00:02:00,
    // followed by mode 1.
    const std::array<std::uint8_t, 4> header = {0x00, 0x02, 0x00, 0x01};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), s.begin() + 12));
    EXPECT_TRUE(
        std::all_of(s.begin() + 16, s.begin() + 2064, [](std::uint8_t b) { return b == 0; }));
    // EDC, the 8 zero bytes, then the first bytes of P and of Q.
    const std::array<std::uint8_t, 12> edc_and_zeros = {0xC5, 0x13, 0x68, 0x2B, 0, 0,
                                                        0,    0,    0,    0,    0, 0};
    EXPECT_TRUE(std::equal(edc_and_zeros.begin(), edc_and_zeros.end(), s.begin() + 2064));
    const std::array<std::uint8_t, 8> p_start = {0x00, 0xF7, 0x00, 0xF5, 0x00, 0x00, 0x00, 0x00};
    const std::array<std::uint8_t, 8> q_start = {0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // P takes 172 bytes, 2076 to 2247, and Q the last 104, 2248 to 2351.
    EXPECT_TRUE(std::equal(p_start.begin(), p_start.end(), s.begin() + 2076));
    EXPECT_TRUE(std::equal(q_start.begin(), q_start.end(), s.begin() + 2248));
    const SectorCheck check = check_sector(s, 0, SectorMode::Mode1);
    EXPECT_TRUE(check.whole());
    EXPECT_EQ(check.first(), std::nullopt);
    EXPECT_EQ(check.user_offset, 16u);
    EXPECT_EQ(check.user_bytes, 2048u);
}

// The address is sector + 150 in minutes, seconds and frames of 1/75 second, each in binary-coded
// decimal. 16 gives 166 frames, or 00:02:16, stored as 0x16 and not 0x10; 449849 gives 449999
// frames, or 99:59:74.
struct Vector {
    std::uint32_t sector;
    Address address;
};

// Past a second's frames, a minute, and the last sector two digits of minutes can say.
const Vector kVectors[] = {
    {16, {0x00, 0x02, 0x16}}, {4500, {0x01, 0x02, 0x00}}, {449849, {0x99, 0x59, 0x74}}};

TEST_P(SectorCodec, Mode1SectorsAreTheLayoutWithTheirSyndromesZero) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.sector);
        const std::vector<std::uint8_t> user = patterned(2048, v.sector);
        Sector s = mode1(v.sector, user);
        EXPECT_EQ(s, hand_made_mode1(v.address, user));
        // Holds on the sector as written, since Mode 1 parity is made with the real header in
        // place; form 1 differs in the next test.
        EXPECT_TRUE(ecc_whole(block_of(s)));
        EXPECT_TRUE(check_sector(s, v.sector, SectorMode::Mode1).whole());
    }
}

TEST_P(SectorCodec, Form1SectorsTakeTheHeaderAsZeroForTheirParity) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.sector);
        const std::vector<std::uint8_t> user = patterned(2048, v.sector + 1);
        Sector s = form1(v.sector, user);
        EXPECT_EQ(s, hand_made_form1(v.address, user));
        EXPECT_FALSE(ecc_whole(block_of(s)));  // as written, the header breaks it
        // A copy is zeroed because check_sector below needs the real header still in s.
        Sector zeroed = s;
        std::fill_n(zeroed.begin() + 12, 4, std::uint8_t{0});
        EXPECT_TRUE(ecc_whole(block_of(zeroed)));
        const SectorCheck check = check_sector(s, v.sector, SectorMode::Mode2);
        EXPECT_TRUE(check.whole());
        EXPECT_EQ(check.user_offset, 24u);
        EXPECT_EQ(check.user_bytes, 2048u);
    }
}

// The input spans point into the output sector, so a writer that cleared or filled the output
// before moving the input would lose data. The expected sectors are made from the separate user
// vector, which no call overwrites.
TEST_P(SectorCodec, UserDataAlreadyInPlaceIsMovedFirst) {
    const std::vector<std::uint8_t> user = patterned(2048, 9);
    Sector in_place{};
    std::copy(user.begin(), user.end(), in_place.begin() + 16);
    ASSERT_EQ(encode_mode1(70, std::span(in_place).subspan(16, 2048), in_place),
              EncodeStatus::Written);
    EXPECT_EQ(in_place, mode1(70, user));

    Sector form1_in_place{};
    // Only the first copy of the subheader is set; the comparison with form1 shows that the writer
    // adds the second at byte 20.
    put(form1_in_place, 16, kForm1Subheader);
    std::copy(user.begin(), user.end(), form1_in_place.begin() + 24);
    ASSERT_EQ(encode_mode2_form1(70, std::span(form1_in_place).subspan(16, 4),
                                 std::span(form1_in_place).subspan(24, 2048), form1_in_place),
              EncodeStatus::Written);
    EXPECT_EQ(form1_in_place, form1(70, user));
}

// The exact fault masks expected when the byte at offset is changed, in a Mode 1 sector and in a
// form 1 sector.
struct Change {
    std::size_t offset;
    std::uint8_t mode1_faults;
    std::uint8_t form1_faults;
};

TEST_P(SectorCodec, OneChangedByteIsFoundWhereverItIs) {
    using F = SectorFault;
    // The mask for bytes that both codes cover: 16 to 2067 in Mode 1, 16 to 2075 in form 1. Sync
    // bytes lie outside the parity, which starts at byte 12, and parity bytes lie outside the EDC.
    const std::uint8_t header = faults_of({F::Edc, F::Ecc});
    // MODE1's EDC covers the sync and header; form 1's starts at the subheader, and its parity
    // takes the header as zero, so a changed header there is only a wrong address or mode.
    const Change changes[] = {
        {0, faults_of({F::Sync, F::Edc}), faults_of({F::Sync})},
        {11, faults_of({F::Sync, F::Edc}), faults_of({F::Sync})},
        {12, faults_of({F::Address, F::Edc, F::Ecc}), faults_of({F::Address})},
        {14, faults_of({F::Address, F::Edc, F::Ecc}), faults_of({F::Address})},
        {15, faults_of({F::Mode, F::Edc, F::Ecc}), faults_of({F::Mode})},
        {16, header, header},
        {18, header, header},
        {23, header, header},
        {24, header, header},
        {1000, header, header},
        {2063, header, header},
        {2064, header, header},
        {2067, header, header},
        {2068, faults_of({F::Ecc}), header},  // MODE1's zero bytes; form 1's user data
        {2071, faults_of({F::Ecc}), header},
        {2072, faults_of({F::Ecc}), header},  // form 1's EDC
        {2075, faults_of({F::Ecc}), header},
        {2076, faults_of({F::Ecc}), faults_of({F::Ecc})},  // P
        {2161, faults_of({F::Ecc}), faults_of({F::Ecc})},
        {2247, faults_of({F::Ecc}), faults_of({F::Ecc})},
        {2248, faults_of({F::Ecc}), faults_of({F::Ecc})},  // Q
        {2300, faults_of({F::Ecc}), faults_of({F::Ecc})},
        {2351, faults_of({F::Ecc}), faults_of({F::Ecc})},
    };
    const std::vector<std::uint8_t> user = patterned(2048, 3);
    const Sector good_mode1 = mode1(4500, user);
    const Sector good_form1 = form1(4500, user);
    for (const Change& c : changes) {
        // 0x01 and 0x80 leave a form 1 submode (0x08) form 1.
        for (const std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
            SCOPED_TRACE(testing::Message() << "offset " << c.offset << " flip " << int{flip});
            // A fresh copy for each flip, so exactly one byte is wrong. At offset 15 the flip 0x01
            // turns mode 1 into 0 and mode 2 into 3; the sector is still checked by the layout of
            // the mode asked for, so form 1 reports Mode and nothing else.
            Sector s = good_mode1;
            s[c.offset] ^= flip;
            EXPECT_EQ(check_sector(s, 4500, SectorMode::Mode1).faults, c.mode1_faults);
            Sector t = good_form1;
            t[c.offset] ^= flip;
            EXPECT_EQ(check_sector(t, 4500, SectorMode::Mode2).faults, c.form1_faults);
        }
    }
}

TEST_P(SectorCodec, TheFirstFailureIsTheOneToTell) {
    using F = SectorFault;
    const Sector good = mode1(4500, patterned(2048, 4));
    // The sector number is only compared with the header. EDC and parity still agree with the
    // bytes, so Address stands alone, also for a number too large to have an address.
    EXPECT_EQ(check_sector(good, 4501, SectorMode::Mode1).faults, faults_of({F::Address}));
    EXPECT_EQ(check_sector(good, kAddressedSectors, SectorMode::Mode1).faults,
              faults_of({F::Address}));
    // The mode asked for sets the layout, so the user data is given at 24 although the sector is
    // Mode 1. Byte 18 is pattern data here, so the form read from it is arbitrary; offset 24 is
    // the same for both forms, and user_bytes is left untested.
    const SectorCheck as_mode2 = check_sector(good, 4500, SectorMode::Mode2);
    EXPECT_EQ(as_mode2.first(), F::Mode);
    EXPECT_EQ(as_mode2.user_offset, 24u);
    // An all-zero block: its EDC and parity are zero and so agree; what it lacks is a header.
    const Sector zero{};
    const SectorCheck blank = check_sector(zero, 4500, SectorMode::Mode1);
    EXPECT_EQ(blank.faults, faults_of({F::Sync, F::Address, F::Mode}));
    EXPECT_EQ(blank.first(), F::Sync);
    EXPECT_TRUE(blank.has(F::Mode));
    EXPECT_FALSE(blank.has(F::Edc));
    // Nothing at all, one byte short and one byte over. Size is reported alone, with no user
    // bytes, so a caller must not expect other faults beside it.
    for (const std::size_t size : {std::size_t{0}, std::size_t{2351}, std::size_t{2353}}) {
        const std::vector<std::uint8_t> odd(size, 0);
        const SectorCheck check = check_sector(odd, 0, SectorMode::Mode1);
        EXPECT_EQ(check.faults, faults_of({F::Size})) << size;
        EXPECT_EQ(check.first(), F::Size);
        EXPECT_EQ(check.user_bytes, 0u);
    }
}

TEST_P(SectorCodec, Form2HasItsEdcCheckedWhenItHasOne) {
    const std::vector<std::uint8_t> user = patterned(2324, 6);
    Sector s = hand_made_form2({0x00, 0x03, 0x02}, user);  // sector 77
    SectorCheck check = check_sector(s, 77, SectorMode::Mode2);
    EXPECT_TRUE(check.whole());
    EXPECT_EQ(check.user_offset, 24u);
    EXPECT_EQ(check.user_bytes, 2324u);
    s[1000] ^= 0x01;
    // Form 2 has no parity, so a changed data byte shows as an EDC fault only.
    EXPECT_EQ(check_sector(s, 77, SectorMode::Mode2).faults, faults_of({SectorFault::Edc}));
    // No EDC written: nothing covers the data.
    std::fill_n(s.begin() + 2348, 4, std::uint8_t{0});
    // Byte 1000 is still wrong from the flip above. The sector passes all the same, because a
    // stored EDC of zero in form 2 means that none was written.
    EXPECT_TRUE(check_sector(s, 77, SectorMode::Mode2).whole());
}

TEST_P(SectorCodec, WritersRefuseWrongSizesAndSectorsPastTheLastAddress) {
    const std::vector<std::uint8_t> user(2048, 0x11);
    const std::vector<std::uint8_t> short_user(2047, 0x11);
    // Filled with 0xAA, a value that neither the user data nor zero padding would leave, so that
    // any write by a refused call shows up below.
    std::vector<std::uint8_t> out(2352, 0xAA);
    std::vector<std::uint8_t> long_out(2353, 0xAA);
    EXPECT_EQ(encode_mode1(0, short_user, out), EncodeStatus::WrongSize);
    EXPECT_EQ(encode_mode1(0, user, long_out), EncodeStatus::WrongSize);
    // One past 449849, whose address 99:59:74 is the last that two digits of minutes can hold.
    EXPECT_EQ(encode_mode1(449850, user, out), EncodeStatus::SectorPastLimit);
    const std::array<std::uint8_t, 3> short_subheader = {0, 0, 0};
    EXPECT_EQ(encode_mode2_form1(0, short_subheader, user, out), EncodeStatus::WrongSize);
    EXPECT_EQ(encode_mode2_form1(0, kForm1Subheader, short_user, out), EncodeStatus::WrongSize);
    EXPECT_EQ(encode_mode2_form1(449850, kForm1Subheader, user, out),
              EncodeStatus::SectorPastLimit);
    // The sizes are right here; the call is refused for the form 2 bit, 0x20, in the submode, as
    // form 2 has another layout.
    EXPECT_EQ(encode_mode2_form1(0, kForm2Subheader, user, out), EncodeStatus::Form2Subheader);
    // Nothing written by a call that failed.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xAA; }));
    EXPECT_TRUE(
        std::all_of(long_out.begin(), long_out.end(), [](std::uint8_t b) { return b == 0xAA; }));
    // The last sector that has an address is accepted, which fixes the limit exactly. This call
    // overwrites out, so it must follow the 0xAA check.
    EXPECT_EQ(encode_mode1(449849, user, out), EncodeStatus::Written);
}

// The mode byte stays zero from the initializer, and there is no EDC or parity to keep in step.
// Tests set byte 15 to 0x03 to get a mode that is not known.
Sector mode0(const Address& address) {
    Sector s{};
    put(s, 0, kSync);
    put(s, 12, address);
    return s;
}

TEST_P(SectorCodec, KindsComeFromSyncModeAndSubmode) {
    const std::vector<std::uint8_t> user = patterned(2324, 8);
    Sector other = mode0({0x00, 0x02, 0x00});
    other[15] = 0x03;
    // The pattern has 2324 bytes, 28 fewer than a sector, so the end stays zero. It starts with
    // 0x3D where a sync has 0x00, so no sync is found.
    const Sector audio = [&] {
        Sector s{};
        std::copy_n(user.begin(), s.size() - 28, s.begin());
        return s;
    }();
    // The all-zero sector has a mode byte of 0 and still counts as NoSync, so the sync has to be
    // looked at before the mode.
    const std::pair<Sector, SectorKind> kinds[] = {
        {Sector{}, SectorKind::NoSync},
        {audio, SectorKind::NoSync},
        {mode0({0x00, 0x02, 0x00}), SectorKind::Mode0},
        {mode1(0, std::span(user).first(2048)), SectorKind::Mode1},
        {form1(0, std::span(user).first(2048)), SectorKind::Mode2Form1},
        {hand_made_form2({0x00, 0x02, 0x00}, user), SectorKind::Mode2Form2},
        {other, SectorKind::OtherMode},
    };
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(sector_kind(kinds[i].first), kinds[i].second) << "case " << i;
    }
}

TEST_P(SectorCodec, ReaddressGivesEachKindWhatANewAddressNeeds) {
    const std::vector<std::uint8_t> user = patterned(2324, 10);
    const auto data = std::span(user).first(2048);
    const Address at_300 = {0x00, 0x06, 0x00};  // 450 frames: six seconds
    // Whole sectors before and after, so a change to any byte other than the expected ones fails
    // the case.
    struct Case {
        const char* name;
        Sector before;
        Readdressed result;
        Sector after;
    };
    Sector other = mode0({0x00, 0x02, 0x05});
    other[15] = 0x03;
    // The first 28 bytes stay zero, so the 0xFF bytes of a sync are absent and the sector must
    // come back unchanged.
    Sector audio{};
    std::copy_n(user.begin(), 2324, audio.begin() + 28);
    // Mode 1 needs a new EDC and parity because both cover the address. Form 1 reports Recoded
    // too, though its codes leave the address out and just the address bytes differ. Mode 0 and
    // form 2 have nothing that covers the header, so the address alone changes. Without a sync or
    // a known mode nothing is touched.
    const Case cases[] = {
        {"mode 1", mode1(5, data), Readdressed::Recoded, mode1(300, data)},
        {"form 1", form1(5, data), Readdressed::Recoded, form1(300, data)},
        {"mode 0", mode0({0x00, 0x02, 0x05}), Readdressed::AddressOnly, mode0(at_300)},
        {"form 2", hand_made_form2({0x00, 0x02, 0x05}, user), Readdressed::AddressOnly,
         hand_made_form2(at_300, user)},
        {"all zero", Sector{}, Readdressed::Untouched, Sector{}},
        {"no sync", audio, Readdressed::Untouched, audio},
        {"unknown mode", other, Readdressed::Untouched, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // readdress works in place and the cases are const, so each runs on a copy.
        Sector s = c.before;
        EXPECT_EQ(readdress(300, s), c.result);
        EXPECT_EQ(s, c.after);
    }
    Sector s = mode1(5, data);
    // A refusal must leave the sector as it was, which the comparison after each failing call
    // checks.
    EXPECT_EQ(readdress(449850, s), Readdressed::SectorPastLimit);
    EXPECT_EQ(s, mode1(5, data));
    // The short span still points into s, so a write made before the size check would show in the
    // comparison that follows.
    EXPECT_EQ(readdress(300, std::span(s).first(2351)), Readdressed::WrongSize);
    EXPECT_EQ(s, mode1(5, data));
}

}  // namespace
}  // namespace talv
