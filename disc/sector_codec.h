// Raw 2352-byte data sectors, as a BIN dump holds them: their layout, the writing of MODE1 and
// MODE2 form 1 sectors with address, EDC and ECC, a gap sector's new address, and the check of
// a dump's sector. Every call takes spans and checks their sizes before touching a byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/track_units.h"
#include "disc/disc_time.h"
#include "disc/ecc.h"

namespace talv {

inline constexpr std::size_t kRawSectorBytes = 2352;
inline constexpr std::size_t kUserDataBytes = kSectorSize;
inline constexpr std::size_t kForm2UserDataBytes = 2324;
inline constexpr std::size_t kEdcBytes = 4;
inline constexpr std::size_t kSubheaderBytes = 4;

// clang-format off
inline constexpr std::array<std::uint8_t, 12> kSyncPattern = {
    0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
};
// clang-format on

// The header: address (minute, second, frame in BCD) and mode.
inline constexpr std::size_t kHeaderOffset = kSyncPattern.size();
inline constexpr std::size_t kHeaderBytes = 4;
inline constexpr std::size_t kModeOffset = kHeaderOffset + 3;
// MODE1: user data, EDC over bytes 0-2063, 8 zero bytes, P, Q.
inline constexpr std::size_t kMode1UserOffset = kHeaderOffset + kHeaderBytes;
inline constexpr std::size_t kMode1EdcOffset = kMode1UserOffset + kUserDataBytes;
inline constexpr std::size_t kMode1ZeroOffset = kMode1EdcOffset + kEdcBytes;
inline constexpr std::size_t kMode1ZeroBytes = 8;
// MODE2: the subheader (file, channel, submode, coding) twice, then user data and EDC, both
// counted from the subheader; form 1 has P and Q after its EDC, form 2 nothing.
inline constexpr std::size_t kSubheaderOffset = kHeaderOffset + kHeaderBytes;
inline constexpr std::size_t kSubmodeOffset = kSubheaderOffset + 2;
inline constexpr std::uint8_t kSubmodeForm2 = 0x20;
inline constexpr std::size_t kMode2UserOffset = kSubheaderOffset + 2 * kSubheaderBytes;
inline constexpr std::size_t kForm1EdcOffset = kMode2UserOffset + kUserDataBytes;
inline constexpr std::size_t kForm2EdcOffset = kMode2UserOffset + kForm2UserDataBytes;

static_assert(kHeaderOffset + kEccBlockBytes == kRawSectorBytes);
static_assert(kMode1ZeroOffset + kMode1ZeroBytes == kHeaderOffset + kEccCoveredBytes);
static_assert(kForm1EdcOffset + kEdcBytes == kHeaderOffset + kEccCoveredBytes);
static_assert(kForm2EdcOffset + kEdcBytes == kRawSectorBytes);

// The mode byte a data track's sectors hold.
enum class SectorMode : std::uint8_t { Mode1 = 1, Mode2 = 2 };

// Sectors past this have no address that two digits of minutes can say.
inline constexpr std::uint32_t kAddressedSectors = kTimeLimitFrames - kAddressOffsetFrames;

// What a raw sector is by its sync, mode byte and (MODE2) the submode of the subheader's first
// copy; the bytes are not judged.
// The span's type holds its size.
enum class SectorKind : std::uint8_t { NoSync, Mode0, Mode1, Mode2Form1, Mode2Form2, OtherMode };
[[nodiscard]] SectorKind sector_kind(std::span<const std::uint8_t, kRawSectorBytes> bytes);

enum class EncodeStatus : std::uint8_t {
    Written,
    WrongSize,        // out not 2352 bytes, user not 2048, a subheader not 4
    SectorPastLimit,  // sector at or past kAddressedSectors
    Form2Subheader,   // encode_mode2_form1 given a submode with the form 2 bit
};

// A MODE1 sector of absolute sector `sector`. user may lie inside out: it is moved first.
[[nodiscard]] EncodeStatus encode_mode1(std::uint32_t sector, std::span<const std::uint8_t> user,
                                        std::span<std::uint8_t> out);

// A MODE2 form 1 sector: the subheader twice, EDC over bytes 16-2071, P and Q with the header
// taken as zero. user may lie inside out: it is moved first.
[[nodiscard]] EncodeStatus encode_mode2_form1(std::uint32_t sector,
                                              std::span<const std::uint8_t> subheader,
                                              std::span<const std::uint8_t> user,
                                              std::span<std::uint8_t> out);

enum class Readdressed : std::uint8_t {
    Recoded,      // MODE1 or MODE2 form 1: new address, EDC and ECC computed again
    AddressOnly,  // mode 0 or MODE2 form 2: new address, nothing else covers it
    Untouched,    // no sync (an all-zero block, audio) or an unknown mode: no header to change
    WrongSize,
    SectorPastLimit,
};

// Gives a dump's sector (a gap's) the address of absolute sector `sector`, with EDC and ECC
// made again for MODE1 and form 1; its other bytes stay as they are. The caller checks the
// sector first, for this makes a damaged sector of those kinds look whole.
[[nodiscard]] Readdressed readdress(std::uint32_t sector, std::span<std::uint8_t> bytes);

// The checks in the order a caller reports them: the first that fails is the one to tell.
enum class SectorFault : std::uint8_t { Size, Sync, Address, Mode, Edc, Ecc };

struct SectorCheck {
    std::uint8_t faults = 0;  // bit 1 << SectorFault of every check that failed
    // Where the user data lies, by the mode expected (MODE2: by the submode's form); 0 and 0
    // for a span that is no sector.
    std::size_t user_offset = 0;
    std::size_t user_bytes = 0;

    [[nodiscard]] bool whole() const { return faults == 0; }
    [[nodiscard]] bool has(SectorFault fault) const {
        return (faults & (1u << static_cast<unsigned>(fault))) != 0;
    }
    // The first check that failed; none when the sector is whole.
    [[nodiscard]] std::optional<SectorFault> first() const;
};

// Checks a dump's sector against the absolute sector it should be and its track's mode. A
// MODE2 form 2 sector has no ECC: its EDC is checked when it is not zero (zero means none was
// written), and nothing else.
[[nodiscard]] SectorCheck check_sector(std::span<const std::uint8_t> bytes,
                                       std::uint32_t expected_sector, SectorMode mode);

}  // namespace talv
