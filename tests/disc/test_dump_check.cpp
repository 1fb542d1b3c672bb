// A dump's data track checked in one pass, over small dumps the codec writes into a scratch
// folder: the layouts dumps come in, the user data and CRC each gives, damaged sectors named
// by track, sector, time, file and offset (worked out by hand), and reads and sinks that fail.
// Every pass runs on one thread and on several, which must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/crc32.h"
#include "common/platform.h"
#include "disc/cue_file.h"
#include "disc/dump_check.h"
#include "disc/dump_tracks.h"
#include "disc/sector_codec.h"
#include "tests/support/ctrl_c.h"
#include "tests/support/read_faults.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;
using test::random_bytes;
using test::TempDir;
using test::write_file;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kRaw = 2352;
constexpr std::size_t kUser = 2048;
// The disc of every case: 10 sectors of audio, the data track, audio. The data track's BIN
// starts at its INDEX 00: 75 sectors coded like audio, 150 data sectors of zero user data, then
// its 700 sectors (more than one of the pass's pieces) and a 150-sector postgap of zeros.
constexpr std::uint32_t kAudioSectors = 10;
constexpr std::uint32_t kAudioLike = 75;
constexpr std::uint32_t kPregap = 225;
constexpr std::uint32_t kDataSectors = 700;
constexpr std::uint32_t kPostgap = 150;
constexpr std::uint32_t kDataFileSectors = kPregap + kDataSectors + kPostgap;  // 1075
// File 1, channel 0, submode: data, form 1.
const Bytes kForm1Subheader = {0x01, 0x00, 0x08, 0x00};
// The thread counts every pass is run with.
constexpr unsigned kThreadCounts[] = {1, 2, 8};

Bytes encoded(std::uint32_t sector, SectorMode mode, const Bytes& user) {
    Bytes out(kRaw);
    const EncodeStatus status = mode == SectorMode::Mode1
                                    ? encode_mode1(sector, user, out)
                                    : encode_mode2_form1(sector, kForm1Subheader, user, out);
    EXPECT_EQ(status, EncodeStatus::Written);
    return out;
}

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// A form 2 sector with zero user data and no EDC, as some MODE2 dumps write their gaps.
Bytes zero_form2(std::uint32_t sector) {
    Bytes s = encoded(sector, SectorMode::Mode2, Bytes(kUser));
    std::fill(s.begin() + 16, s.end(), std::uint8_t{0});
    s[18] = s[22] = 0x20;  // the submode of both copies of the subheader: form 2
    return s;
}

// The data track's BIN, first sector at absolute sector `first`, and the user data from its
// INDEX 01 on.
struct DataTrack {
    Bytes file;
    Bytes user;
};

DataTrack data_track(std::uint32_t first, SectorMode mode, bool form2_postgap = false) {
    DataTrack track;
    append(track.file, random_bytes(kAudioLike * kRaw, 1));
    for (std::uint32_t k = kAudioLike; k < kDataFileSectors; ++k) {
        const bool data = k >= kPregap && k < kPregap + kDataSectors;
        const Bytes user = data ? random_bytes(kUser, k) : Bytes(kUser);
        const bool postgap = k >= kPregap + kDataSectors;
        append(track.file, postgap && form2_postgap ? zero_form2(first + k)
                                                    : encoded(first + k, mode, user));
        if (k >= kPregap) append(track.user, user);
    }
    return track;
}

Bytes audio(std::uint32_t sectors, std::uint32_t seed) {
    return random_bytes(sectors * kRaw, seed);
}

std::string bin_per_track_sheet(const char* mode) {
    return std::string("FILE \"Stand In (Track 1).bin\" BINARY\r\n  TRACK 01 AUDIO\r\n") +
           "    INDEX 01 00:00:00\r\nFILE \"Stand In (Track 2).bin\" BINARY\r\n  TRACK 02 " +
           mode + "\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:03:00\r\n" +
           "FILE \"Stand In (Track 3).bin\" BINARY\r\n  TRACK 03 AUDIO\r\n" +
           "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n";
}

// A dump on disk and what a pass over it should give.
struct Dump {
    fs::path cue;
    fs::path data_file;
    std::uint64_t crc_offset = 0;  // the data track's own BIN within data_file
    std::uint64_t crc_length = 0;
    Bytes user;
};

Dump bin_per_track(const fs::path& dir, SectorMode mode, bool form2_postgap = false) {
    const DataTrack track = data_track(kAudioSectors, mode, form2_postgap);
    Dump dump{dir / "Stand In.cue", dir / "Stand In (Track 2).bin", 0, track.file.size(),
              track.user};
    write_file(dir / "Stand In (Track 1).bin", audio(kAudioSectors, 2));
    write_file(dump.data_file, track.file);
    write_file(dir / "Stand In (Track 3).bin", audio(160, 3));
    const char* mode_text = mode == SectorMode::Mode1 ? "MODE1/2352" : "MODE2/2352";
    write_file(dump.cue, bin_per_track_sheet(mode_text));
    return dump;
}

// The same disc in one BIN: track 2's INDEX 00 at sector 10, its INDEX 01 at 235 (00:03:10);
// track 3's INDEX 00 at 10 + 1075 = 1085 (00:14:35), its INDEX 01 at 1235 (00:16:35).
Dump one_bin(const fs::path& dir) {
    const DataTrack track = data_track(kAudioSectors, SectorMode::Mode1);
    Bytes disc = audio(kAudioSectors, 2);
    append(disc, track.file);
    append(disc, audio(160, 3));
    Dump dump{dir / "disc.cue", dir / "disc.bin", kAudioSectors * kRaw, track.file.size(),
              track.user};
    write_file(dump.data_file, disc);
    write_file(dump.cue,
               "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
               "  TRACK 02 MODE1/2352\n    INDEX 00 00:00:10\n    INDEX 01 00:03:10\n"
               "  TRACK 03 AUDIO\n    INDEX 00 00:14:35\n    INDEX 01 00:16:35\n");
    return dump;
}

// An ISO of 600 sectors first, then audio beyond gaps no file holds.
Dump iso_beside_audio(const fs::path& dir) {
    const Bytes iso = random_bytes(600 * kUser, 4);
    write_file(dir / "data.iso", iso);
    write_file(dir / "a2.bin", audio(10, 5));
    write_file(dir / "a3.bin", audio(10, 6));
    const Dump dump{dir / "iso.cue", dir / "data.iso", 0, iso.size(), iso};
    write_file(dump.cue,
               "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
               "    POSTGAP 00:02:00\n"
               "FILE \"a2.bin\" BINARY\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n"
               "    INDEX 01 00:00:00\n"
               "FILE \"a3.bin\" BINARY\n  TRACK 03 AUDIO\n    PREGAP 00:02:00\n"
               "    INDEX 01 00:00:00\n");
    return dump;
}

DumpTracks tracks_of(const fs::path& cue) {
    const CueParse parsed = read_cue_sheet(cue.string());
    EXPECT_TRUE(parsed.sheet) << parsed.error.message();
    if (!parsed.sheet) return {};
    const DumpReading read = read_dump_tracks(*parsed.sheet, cue.string());
    EXPECT_TRUE(read.dump) << read.error.message();
    return read.dump ? *read.dump : DumpTracks{};
}

// Every file of a dump held for the pass, by file index.
class HeldFiles {
public:
    explicit HeldFiles(const DumpTracks& dump) {
        for (const DumpFile& file : dump.files) {
            Handle held = kNoHandle;
            EXPECT_EQ(platform().hold_file(file.path.c_str(), held), kErrorSuccess) << file.path;
            m_handles.push_back(held);
        }
    }
    ~HeldFiles() {
        for (const Handle held : m_handles) {
            if (held != kNoHandle) {
                EXPECT_EQ(platform().close_handle(held), kErrorSuccess);
            }
        }
    }
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;
    std::span<const Handle> handles() const { return m_handles; }

private:
    std::vector<Handle> m_handles;
};

struct Pass {
    DumpCheck check;
    Bytes user;  // what the sink was given, in order
};

Pass run_pass(const fs::path& cue, unsigned threads) {
    const DumpTracks dump = tracks_of(cue);
    const HeldFiles held(dump);
    Pass pass;
    pass.check = check_dump_track(dump, held.handles(), [&](std::span<const std::uint8_t> user) {
        pass.user.insert(pass.user.end(), user.begin(), user.end());
        return kErrorSuccess;
    }, threads);
    return pass;
}

// The CRC of the data track's own BIN, read plainly from the file.
std::uint32_t plain_crc(const Dump& dump) {
    const Bytes bytes = test::read_file_range(dump.data_file, dump.crc_offset,
                                              static_cast<std::size_t>(dump.crc_length));
    return crc32_of(bytes);
}

struct LayoutCase {
    const char* name;
    Dump (*make)(const fs::path&);
    std::uint64_t sectors;  // INDEX 01 to the track's end
};

const LayoutCase kLayouts[] = {
    {"a BIN per track", [](const fs::path& d) { return bin_per_track(d, SectorMode::Mode1); },
     kDataSectors + kPostgap},
    {"one BIN", one_bin, kDataSectors + kPostgap},
    {"MODE2 form 1", [](const fs::path& d) { return bin_per_track(d, SectorMode::Mode2); },
     kDataSectors + kPostgap},
    {"MODE2 with a postgap of zero form 2 sectors",
     [](const fs::path& d) { return bin_per_track(d, SectorMode::Mode2, true); },
     kDataSectors + kPostgap},
    {"an ISO beside audio", iso_beside_audio, 600},
};

TEST(DumpCheck, EveryLayoutGivesItsUserDataAndTheCrcOfItsOwnBin) {
    for (const LayoutCase& layout : kLayouts) {
        TempDir dir;
        const Dump dump = layout.make(dir.path());
        for (const unsigned threads : kThreadCounts) {
            SCOPED_TRACE(std::string(layout.name) + ", threads " + std::to_string(threads));
            const Pass pass = run_pass(dump.cue, threads);
            EXPECT_TRUE(pass.check.whole()) << pass.check.error;
            EXPECT_EQ(pass.check.fault_count, 0u);
            EXPECT_TRUE(pass.check.faults.empty());
            EXPECT_EQ(pass.check.sectors, layout.sectors);
            EXPECT_EQ(pass.check.bytes, dump.crc_length);
            EXPECT_EQ(pass.check.crc32, plain_crc(dump));
            EXPECT_TRUE(pass.user == dump.user) << pass.user.size() << " bytes given";
        }
    }
}

// A change to one sector of the data track's BIN (file sector k, 225 the first checked).
struct Damage {
    const char* name;
    std::uint32_t k;
    void (*apply)(std::uint8_t* sector, std::uint32_t absolute);
    SectorFault first;
    const char* line;  // for the BIN-per-track dump
};

const Damage kDamages[] = {
    {"a flipped byte of user data", 225, [](std::uint8_t* s, std::uint32_t) { s[116] ^= 0x10; },
     SectorFault::Edc,
     "track 02, sector 235 (address 00:05:10), \"Stand In (Track 2).bin\" at byte 0x00081330: "
     "the EDC does not match"},
    {"another sector's address", 511,
     [](std::uint8_t* s, std::uint32_t absolute) {
         EXPECT_EQ(encode_mode1(absolute + 5, Bytes(s + 16, s + 16 + kUser), {s, kRaw}),
                   EncodeStatus::Written);
     },
     SectorFault::Address,
     "track 02, sector 521 (address 00:08:71), \"Stand In (Track 2).bin\" at byte 0x001256d0: "
     "the header's address (00:09:01) is that of sector 526"},
    {"a wrong sync", 512, [](std::uint8_t* s, std::uint32_t) { s[5] = 0xFE; }, SectorFault::Sync,
     "track 02, sector 522 (address 00:08:72), \"Stand In (Track 2).bin\" at byte 0x00126000: "
     "the sync pattern is wrong"},
    {"a wrong mode", 600, [](std::uint8_t* s, std::uint32_t) { s[15] = 0x02; }, SectorFault::Mode,
     "track 02, sector 610 (address 00:10:10), \"Stand In (Track 2).bin\" at byte 0x00158880: "
     "the mode byte is 02, not 01"},
    {"a wrong EDC", 924, [](std::uint8_t* s, std::uint32_t) { s[2066] ^= 0x40; }, SectorFault::Edc,
     "track 02, sector 934 (address 00:14:34), \"Stand In (Track 2).bin\" at byte 0x00212940: "
     "the EDC does not match"},
    {"a wrong byte of parity", 700, [](std::uint8_t* s, std::uint32_t) { s[2200] ^= 0x01; },
     SectorFault::Ecc,
     "track 02, sector 710 (address 00:11:35), \"Stand In (Track 2).bin\" at byte 0x00191f40: "
     "the ECC does not match"},
};

void damage(const Dump& dump, std::uint64_t file_sector, const Damage& change) {
    Bytes file = test::read_file(dump.data_file);
    const std::uint64_t at = dump.crc_offset + file_sector * kRaw;
    ASSERT_LE(at + kRaw, file.size());
    change.apply(file.data() + at, kAudioSectors + static_cast<std::uint32_t>(file_sector));
    write_file(dump.data_file, file);
}

// The bytes of sector k of the data track's BIN, as the pass hands them on, in the user data.
Bytes user_of(const Bytes& user, std::uint32_t k) {
    const auto at = static_cast<std::ptrdiff_t>((k - kPregap) * kUser);
    return Bytes(user.begin() + at, user.begin() + at + static_cast<std::ptrdiff_t>(kUser));
}

void expect_one_fault(const Pass& pass, const Damage& change, const std::string& file,
                      std::uint64_t offset) {
    EXPECT_TRUE(pass.check.finished()) << pass.check.error;
    EXPECT_FALSE(pass.check.whole());
    EXPECT_EQ(pass.check.fault_count, 1u);
    ASSERT_EQ(pass.check.faults.size(), 1u);
    const DumpFault& fault = pass.check.faults[0];
    EXPECT_EQ(fault.track, 2u);
    EXPECT_EQ(fault.sector, kAudioSectors + change.k);
    EXPECT_EQ(fault.file, file);
    EXPECT_EQ(fault.offset, offset);
    EXPECT_EQ(fault.check.first(), change.first);
    EXPECT_FALSE(fault.form2);
}

TEST(DumpCheck, EachDamagedSectorIsNamedByTrackSectorTimeFileAndOffset) {
    for (const Damage& change : kDamages) {
        TempDir dir;
        const Dump dump = bin_per_track(dir.path(), SectorMode::Mode1);
        damage(dump, change.k, change);
        const Bytes damaged = test::read_file(dump.data_file);
        for (const unsigned threads : kThreadCounts) {
            SCOPED_TRACE(std::string(change.name) + ", threads " + std::to_string(threads));
            const Pass pass = run_pass(dump.cue, threads);
            expect_one_fault(pass, change, "Stand In (Track 2).bin", change.k * kRaw);
            if (!pass.check.faults.empty()) {
                EXPECT_EQ(dump_fault_line(pass.check.faults[0]), change.line);
            }
            // The CRC is the damaged file's, and the user data what lies where it should.
            EXPECT_EQ(pass.check.crc32, crc32_of(damaged));
            const Bytes sector(damaged.begin() + change.k * kRaw,
                               damaged.begin() + (change.k + 1) * kRaw);
            ASSERT_EQ(pass.user.size(), dump.user.size());
            EXPECT_TRUE(user_of(pass.user, change.k) ==
                        Bytes(sector.begin() + 16, sector.begin() + 16 + kUser));
        }
    }
}

TEST(DumpCheck, InOneBinTheOffsetIsTheDiscsFiles) {
    TempDir dir;
    const Dump dump = one_bin(dir.path());
    const Damage& change = kDamages[0];
    damage(dump, change.k, change);
    for (const unsigned threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        const Pass pass = run_pass(dump.cue, threads);
        expect_one_fault(pass, change, "disc.bin", (kAudioSectors + change.k) * kRaw);
        if (!pass.check.faults.empty()) {
            EXPECT_EQ(dump_fault_line(pass.check.faults[0]),
                      "track 02, sector 235 (address 00:05:10), \"disc.bin\" at byte 0x00086f10: "
                      "the EDC does not match");
        }
    }
}

TEST(DumpCheck, AFormTwoSectorOfDataInAModeTwoTrackIsDamaged) {
    TempDir dir;
    const Dump dump = bin_per_track(dir.path(), SectorMode::Mode2);
    // Sector 673 (disc sector 683) turned form 2: its user data run on over form 1's EDC and
    // parity, and a zero EDC says none was written, so its own check passes.
    Bytes file = test::read_file(dump.data_file);
    std::uint8_t* s = file.data() + 673 * kRaw;
    s[18] = s[22] = 0x28;
    std::fill(s + 2348, s + 2352, std::uint8_t{0});
    write_file(dump.data_file, file);
    for (const unsigned threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        const Pass pass = run_pass(dump.cue, threads);
        ASSERT_EQ(pass.check.fault_count, 1u);
        ASSERT_EQ(pass.check.faults.size(), 1u);
        EXPECT_TRUE(pass.check.faults[0].check.whole());
        EXPECT_TRUE(pass.check.faults[0].form2);
        EXPECT_EQ(dump_fault_line(pass.check.faults[0]),
                  "track 02, sector 683 (address 00:11:08), \"Stand In (Track 2).bin\" at byte "
                  "0x00182730: it is a MODE2 form 2 sector, in a track of form 1 sectors");
    }
}

TEST(DumpCheck, TwelveDamagedSectorsGiveTheFirstTenAndACountOfTwelve) {
    TempDir dir;
    const Dump dump = bin_per_track(dir.path(), SectorMode::Mode1);
    Bytes file = test::read_file(dump.data_file);
    for (std::uint32_t j = 0; j < 12; ++j) file[(kPregap + 50 * j) * kRaw + 16] ^= 0xFF;
    write_file(dump.data_file, file);
    for (const unsigned threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        const Pass pass = run_pass(dump.cue, threads);
        EXPECT_TRUE(pass.check.finished());
        EXPECT_EQ(pass.check.fault_count, 12u);
        ASSERT_EQ(pass.check.faults.size(), kKeptDumpFaults);
        for (std::uint32_t j = 0; j < kKeptDumpFaults; ++j)
            EXPECT_EQ(pass.check.faults[j].sector, kAudioSectors + kPregap + 50 * j) << j;
        EXPECT_EQ(dump_fault_count_line(pass.check),
                  "12 sectors are damaged, the first 10 of them listed");
    }
}

// The postgap as some dumps code it: an all-zero block and a mode 0 sector at its address. Past
// the sector the caller names as the postgap's first they are gaps of zero user data; before it,
// or a mode 0 sector at another address, they are damage.
TEST(DumpCheck, PostgapSectorsInTheCommonGapCodingsAreGapsPastWhereTheCallerSays) {
    test::TempDir dir;
    const Dump dump = bin_per_track(dir.path(), SectorMode::Mode1);
    const std::uint32_t postgap_first = kPregap + kDataSectors;  // in the data track's file
    const std::uint32_t absolute = kAudioSectors + postgap_first;
    Bytes zero_block(kRaw, 0);
    Bytes mode0(kRaw, 0);
    std::copy(kSyncPattern.begin(), kSyncPattern.end(), mode0.begin());
    const auto address = header_address(absolute + 1);
    std::copy(address.begin(), address.end(), mode0.begin() + 12);
    Bytes misplaced = mode0;
    const auto elsewhere = header_address(absolute + 7);  // not the address of its place
    std::copy(elsewhere.begin(), elsewhere.end(), misplaced.begin() + 12);
    {
        std::fstream bin(dump.data_file, std::ios::in | std::ios::out | std::ios::binary);
        const auto put = [&bin](std::uint64_t sector, const Bytes& bytes) {
            bin.seekp(static_cast<std::streamoff>(sector * kRaw));
            bin.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        };
        put(postgap_first, zero_block);
        put(postgap_first + 1, mode0);
        put(postgap_first + 2, misplaced);
    }
    const DumpTracks tracks = tracks_of(dump.cue);
    const HeldFiles held(tracks);
    const auto count_user = [](std::uint64_t& bytes) {
        return [&bytes](std::span<const std::uint8_t> user) {
            bytes += user.size();
            return kErrorSuccess;
        };
    };
    std::uint64_t with_gaps = 0;
    const DumpCheck gaps =
        check_dump_track(tracks, held.handles(), count_user(with_gaps), 2, kDataSectors);
    ASSERT_TRUE(gaps.finished());
    EXPECT_EQ(gaps.fault_count, 1u);  // the mode 0 sector at another address only
    ASSERT_EQ(gaps.faults.size(), 1u);
    EXPECT_EQ(gaps.faults[0].sector, absolute + 2);
    EXPECT_EQ(with_gaps, std::uint64_t{kDataSectors + kPostgap} * kUser);
    std::uint64_t without = 0;
    const DumpCheck strict = check_dump_track(tracks, held.handles(), count_user(without), 2);
    EXPECT_EQ(strict.fault_count, 3u);
}

TEST(DumpCheck, FaultsAreWordedInPlainLines) {
    DumpFault fault;
    fault.track = 2;
    fault.sector = 4650;
    fault.file = "X (Track 2).bin";
    fault.offset = 0x00a3c800;
    fault.check.faults = 1u << static_cast<unsigned>(SectorFault::Edc);
    EXPECT_EQ(dump_fault_line(fault),
              "track 02, sector 4650 (address 01:04:00), \"X (Track 2).bin\" at "
              "byte 0x00a3c800: the EDC does not match");
    // An address that is not BCD names no sector.
    fault.check.faults = 1u << static_cast<unsigned>(SectorFault::Address);
    fault.header = {0x7A, 0x00, 0x00, 0x01};
    EXPECT_EQ(dump_fault_line(fault),
              "track 02, sector 4650 (address 01:04:00), \"X (Track 2).bin\" at "
              "byte 0x00a3c800: the header's address (7a:00:00) is no address");
    DumpCheck check;
    check.fault_count = 1;
    check.faults.push_back(fault);
    EXPECT_EQ(dump_fault_count_line(check), "1 sector is damaged");
    EXPECT_STREQ(kDamagedDumpLine, "the dump is damaged: dump the disc again");
}

struct ReadCase {
    test::ReadFaults::Kind kind;
    WinError code;
};

TEST(DumpCheck, AReadThatFailsComesBackAsItsCode) {
    TempDir dir;
    const Dump dump = bin_per_track(dir.path(), SectorMode::Mode1);
    const std::uint64_t from = 600 * kRaw + 1000;  // past the first megabyte read
    const ReadCase cases[] = {
        {test::ReadFaults::Kind::Short, kErrorSuccess},
        {test::ReadFaults::Kind::Fails, kErrorIoDevice},
        {test::ReadFaults::Kind::EndsEarly, kErrorHandleEof},
    };
    for (const ReadCase& read : cases) {
        for (const unsigned threads : kThreadCounts) {
            SCOPED_TRACE("code " + std::to_string(read.code) + ", threads " +
                         std::to_string(threads));
            const DumpTracks tracks = tracks_of(dump.cue);
            const HeldFiles held(tracks);
            test::ReadFaults faults(read.kind, from);
            const PlatformOverride swapped(faults);
            Bytes given;
            const DumpCheck check = check_dump_track(tracks, held.handles(),
                [&](std::span<const std::uint8_t> user) {
                    given.insert(given.end(), user.begin(), user.end());
                    return kErrorSuccess;
                }, threads);
            EXPECT_EQ(check.error, read.code);
            EXPECT_FALSE(check.sink_failed);
            if (read.code == kErrorSuccess) {
                EXPECT_EQ(check.crc32, plain_crc(dump));
                EXPECT_TRUE(given == dump.user);
                continue;
            }
            EXPECT_EQ(check.error_offset, from);
            // What the sink got came before the failure, in order.
            EXPECT_LT(given.size() / kUser, 600 - kPregap);
            EXPECT_TRUE(std::equal(given.begin(), given.end(), dump.user.begin()));
        }
    }
}

TEST(DumpCheck, ASinkThatFailsStopsThePass) {
    TempDir dir;
    const Dump dump = bin_per_track(dir.path(), SectorMode::Mode1);
    const DumpTracks tracks = tracks_of(dump.cue);
    const HeldFiles held(tracks);
    for (const unsigned threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        int calls = 0;
        const DumpCheck check = check_dump_track(tracks, held.handles(),
            [&](std::span<const std::uint8_t>) {
                return ++calls == 2 ? kErrorDiskFull : kErrorSuccess;
            }, threads);
        EXPECT_EQ(check.error, kErrorDiskFull);
        EXPECT_TRUE(check.sink_failed);
        EXPECT_EQ(calls, 2);
    }
}

TEST(DumpCheck, CtrlCStopsThePassBeforeItsNextRead) {
    TempDir dir;
    const Dump dump = bin_per_track(dir.path(), SectorMode::Mode1);
    const DumpTracks tracks = tracks_of(dump.cue);
    const HeldFiles held(tracks);
    const InterruptCatcher catcher;
    if (!test::send_ctrl_c()) GTEST_SKIP() << test::kNoCtrlC;
    for (const unsigned threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        int calls = 0;
        const DumpCheck check = check_dump_track(tracks, held.handles(),
            [&](std::span<const std::uint8_t>) {
                ++calls;
                return kErrorSuccess;
            }, threads);
        EXPECT_EQ(check.error, kErrorCancelled);
        EXPECT_FALSE(check.sink_failed);
        EXPECT_EQ(check.error_offset, 0u);
        EXPECT_EQ(calls, 0);
    }
}

TEST(DumpCheck, HandlesThatDoNotFitTheTracksAreRefused) {
    TempDir dir;
    const Dump dump = bin_per_track(dir.path(), SectorMode::Mode1);
    const DumpTracks tracks = tracks_of(dump.cue);
    const HeldFiles held(tracks);
    int calls = 0;
    const UserDataSink sink = [&](std::span<const std::uint8_t>) {
        ++calls;
        return kErrorSuccess;
    };
    // The data track's file is the second; no handle is given for it.
    EXPECT_EQ(check_dump_track(tracks, held.handles().first(1), sink).error,
              kErrorInvalidParameter);
    DumpTracks cut = tracks;
    cut.tracks[cut.data_track].track_file.length += kRaw;  // past the file's end
    EXPECT_EQ(check_dump_track(cut, held.handles(), sink).error, kErrorInvalidParameter);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace talv
