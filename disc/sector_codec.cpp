/*
 * Builds raw data sectors, moves existing ones to a new address and checks them against an
 * expected address and mode. The encoders reject bad arguments before writing, place the user data
 * and the fixed fields, then leave the codes to finish_mode1 or finish_form1, which readdress
 * shares. In both the EDC is written before the ECC, because the parity covers it. Checking reads
 * the same ranges through edc_between and gathers every fault it finds in a bit mask instead of
 * stopping at the first.
 */
#include "sector_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/byte_order.h"
#include "disc/edc.h"

namespace talv {

namespace {

using Sector = std::span<std::uint8_t, kRawSectorBytes>;
using ConstSector = std::span<const std::uint8_t, kRawSectorBytes>;
using Header = std::array<std::uint8_t, kHeaderBytes>;

// From the header to the sector's last byte, so the parity fields lie inside the block and
// encode_ecc writes them in place.
std::span<std::uint8_t, kEccBlockBytes> ecc_block(Sector s) {
    return s.subspan<kHeaderOffset, kEccBlockBytes>();
}

Header header_of(std::uint32_t sector, std::uint8_t mode) {
    const auto address = header_address(sector);
    return {address[0], address[1], address[2], mode};
}

void write_address(std::uint32_t sector, Sector s) {
    const auto address = header_address(sector);
    std::copy(address.begin(), address.end(), s.begin() + kHeaderOffset);
}

std::uint32_t edc_between(ConstSector s, std::size_t from, std::size_t to) {
    return edc_of(s.subspan(from, to - from));
}

// The code is stored directly behind the bytes it covers: at is both the end of the range, not
// included, and the place of the result.
void write_edc(Sector s, std::size_t from, std::size_t at) {
    put_le32(s.data() + at, edc_between(s, from, at));
}

// MODE1's EDC and ECC, from the header and the bytes already in place.
void finish_mode1(Sector s) {
    // Starts at byte 0, so sync, header and user data must all be final by now.
    write_edc(s, 0, kMode1EdcOffset);
    encode_ecc(ecc_block(s));
}

// MODE2 form 1's: the ECC takes the header as zero, so the header goes in after it.
void finish_form1(Sector s, const Header& header) {
    // The range starts behind the header, so the address and mode have no effect on this EDC.
    write_edc(s, kSubheaderOffset, kForm1EdcOffset);
    std::fill_n(s.begin() + kHeaderOffset, kHeaderBytes, std::uint8_t{0});
    encode_ecc(ecc_block(s));
    std::copy(header.begin(), header.end(), s.begin() + kHeaderOffset);
}

bool edc_matches(ConstSector s, std::size_t from, std::size_t at) {
    return get_le32(s.data() + at) == edc_between(s, from, at);
}

// Each fault owns the bit numbered by its enumerator: value 2 sets 1 << 2 = 4. Adding the same
// fault twice changes nothing, and values above 7 would not fit the byte.
void add_fault(SectorCheck& check, SectorFault fault) {
    check.faults = static_cast<std::uint8_t>(check.faults | (1u << static_cast<unsigned>(fault)));
}

void check_mode1(ConstSector s, SectorCheck& check) {
    check.user_offset = kMode1UserOffset;
    check.user_bytes = kUserDataBytes;
    if (!edc_matches(s, 0, kMode1EdcOffset)) add_fault(check, SectorFault::Edc);
    if (!ecc_whole(s.subspan<kHeaderOffset, kEccBlockBytes>())) add_fault(check, SectorFault::Ecc);
}

void check_mode2(ConstSector s, SectorCheck& check) {
    check.user_offset = kMode2UserOffset;
    if ((s[kSubmodeOffset] & kSubmodeForm2) != 0) {
        check.user_bytes = kForm2UserDataBytes;
        // A stored zero counts as no EDC given, so only a nonzero field is compared.
        if (get_le32(s.data() + kForm2EdcOffset) != 0 &&
            !edc_matches(s, kSubheaderOffset, kForm2EdcOffset))
            add_fault(check, SectorFault::Edc);
        // Form 2 has no ECC to check; its user data is longer instead.
        return;
    }
    check.user_bytes = kUserDataBytes;
    if (!edc_matches(s, kSubheaderOffset, kForm1EdcOffset)) add_fault(check, SectorFault::Edc);
    // The parity was computed with the header as zero; the sector itself is not ours to change.
    std::array<std::uint8_t, kEccBlockBytes> block;
    // Works on a copy, which the header through the last byte fills exactly.
    std::copy(s.begin() + kHeaderOffset, s.end(), block.begin());
    std::fill_n(block.begin(), kHeaderBytes, std::uint8_t{0});
    if (!ecc_whole(block)) add_fault(check, SectorFault::Ecc);
}

}  // namespace

// The sync pattern is tested first, since without it the mode byte means nothing. The form comes
// from the first subheader copy alone; the second is not compared.
SectorKind sector_kind(std::span<const std::uint8_t, kRawSectorBytes> bytes) {
    if (!std::equal(kSyncPattern.begin(), kSyncPattern.end(), bytes.begin()))
        return SectorKind::NoSync;
    switch (bytes[kModeOffset]) {
        case 0:
            return SectorKind::Mode0;
        case static_cast<std::uint8_t>(SectorMode::Mode1):
            return SectorKind::Mode1;
        case static_cast<std::uint8_t>(SectorMode::Mode2):
            return (bytes[kSubmodeOffset] & kSubmodeForm2) != 0 ? SectorKind::Mode2Form2
                                                                : SectorKind::Mode2Form1;
        default:
            return SectorKind::OtherMode;
    }
}

EncodeStatus encode_mode1(std::uint32_t sector, std::span<const std::uint8_t> user,
                          std::span<std::uint8_t> out) {
    // The fixed-size span made below requires exactly this length, and returning here leaves out
    // as it was.
    if (user.size() != kUserDataBytes || out.size() != kRawSectorBytes)
        return EncodeStatus::WrongSize;
    if (sector >= kAddressedSectors) return EncodeStatus::SectorPastLimit;
    const Sector s(out.data(), kRawSectorBytes);
    // User data moves first, and by memmove, because it may lie inside out: writing the sync or
    // header earlier could overwrite bytes not yet moved.
    std::memmove(s.data() + kMode1UserOffset, user.data(), kUserDataBytes);
    std::copy(kSyncPattern.begin(), kSyncPattern.end(), s.begin());
    const Header header = header_of(sector, static_cast<std::uint8_t>(SectorMode::Mode1));
    std::copy(header.begin(), header.end(), s.begin() + kHeaderOffset);
    // The parity covers these bytes, so they are cleared before finish_mode1 runs.
    std::fill_n(s.begin() + kMode1ZeroOffset, kMode1ZeroBytes, std::uint8_t{0});
    finish_mode1(s);
    return EncodeStatus::Written;
}

EncodeStatus encode_mode2_form1(std::uint32_t sector, std::span<const std::uint8_t> subheader,
                                std::span<const std::uint8_t> user, std::span<std::uint8_t> out) {
    if (subheader.size() != kSubheaderBytes || user.size() != kUserDataBytes ||
        out.size() != kRawSectorBytes)
        return EncodeStatus::WrongSize;
    if (sector >= kAddressedSectors) return EncodeStatus::SectorPastLimit;
    // The submode's offset counts from the sector's start, so the subheader's own offset is taken
    // off. A form 2 flag would make readers look for a different layout from the one written here.
    if ((subheader[kSubmodeOffset - kSubheaderOffset] & kSubmodeForm2) != 0)
        return EncodeStatus::Form2Subheader;
    // Taken before anything moves, for it may lie inside out too.
    std::array<std::uint8_t, kSubheaderBytes> sub;
    std::copy(subheader.begin(), subheader.end(), sub.begin());
    const Sector s(out.data(), kRawSectorBytes);
    std::memmove(s.data() + kMode2UserOffset, user.data(), kUserDataBytes);
    std::copy(kSyncPattern.begin(), kSyncPattern.end(), s.begin());
    std::copy(sub.begin(), sub.end(), s.begin() + kSubheaderOffset);
    // The subheader is stored twice in a row, and the EDC covers both copies.
    std::copy(sub.begin(), sub.end(), s.begin() + kSubheaderOffset + kSubheaderBytes);
    finish_form1(s, header_of(sector, static_cast<std::uint8_t>(SectorMode::Mode2)));
    return EncodeStatus::Written;
}

// A MODE1 sector's EDC and both forms' ECC cover the address, so they are computed again; a
// form 1 sector's EDC does not, but costs little and keeps one way of finishing it. Mode 0 and
// form 2 sectors have a header but nothing that covers it. A block without sync is no data
// sector (an all-zero gap, audio), and an unknown mode byte is no layout this knows: both keep
// every byte, since a made-up header would only make them something they are not.
Readdressed readdress(std::uint32_t sector, std::span<std::uint8_t> bytes) {
    if (bytes.size() != kRawSectorBytes) return Readdressed::WrongSize;
    if (sector >= kAddressedSectors) return Readdressed::SectorPastLimit;
    const Sector s(bytes.data(), kRawSectorBytes);
    switch (sector_kind(s)) {
        case SectorKind::NoSync:
        case SectorKind::OtherMode:
            return Readdressed::Untouched;
        case SectorKind::Mode0:
        case SectorKind::Mode2Form2:
            // Form 2's EDC range starts at the subheader, so a new address leaves it valid.
            write_address(sector, s);
            return Readdressed::AddressOnly;
        case SectorKind::Mode1:
            // The address has to be in place first, because finish_mode1 computes both codes over
            // it.
            write_address(sector, s);
            finish_mode1(s);
            return Readdressed::Recoded;
        case SectorKind::Mode2Form1:
            // The mode byte is read into the new header before finish_form1 clears that field.
            finish_form1(s, header_of(sector, s[kModeOffset]));
            return Readdressed::Recoded;
    }
    // sector_kind returns only the kinds handled above; this keeps a return on every path.
    return Readdressed::Untouched;
}

// The lowest set bit is the fault with the smallest enumerator: a mask of 6 (binary 110) gives
// fault 1. An empty mask has no such bit, hence the test before it.
std::optional<SectorFault> SectorCheck::first() const {
    if (whole()) return std::nullopt;
    return static_cast<SectorFault>(std::countr_zero(faults));
}

SectorCheck check_sector(std::span<const std::uint8_t> bytes, std::uint32_t expected_sector,
                         SectorMode mode) {
    SectorCheck check;
    if (bytes.size() != kRawSectorBytes) {
        // With a wrong length the field offsets cannot be relied on, so this fault is reported
        // alone.
        add_fault(check, SectorFault::Size);
        return check;
    }
    const ConstSector s(bytes.data(), kRawSectorBytes);
    if (!std::equal(kSyncPattern.begin(), kSyncPattern.end(), s.begin()))
        add_fault(check, SectorFault::Sync);
    // The limit is tested first, so header_address is not called for a sector past it; such a
    // sector counts as an address fault.
    if (expected_sector >= kAddressedSectors ||
        !std::equal(s.begin() + kHeaderOffset, s.begin() + kModeOffset,
                    header_address(expected_sector).begin()))
        add_fault(check, SectorFault::Address);
    if (s[kModeOffset] != static_cast<std::uint8_t>(mode)) add_fault(check, SectorFault::Mode);
    // The caller's mode picks the layout, not the sector's mode byte, so a sector of another mode
    // gets a Mode fault and is still measured against the expected layout.
    if (mode == SectorMode::Mode1)
        check_mode1(s, check);
    else
        check_mode2(s, check);
    return check;
}

}  // namespace talv
