// talv-standin --disc: for each layout and mode, the dump's cue sheet line for line, its files'
// sizes, every data sector of the data track whole at its absolute address and holding the
// original's bytes, the gaps and the audio; what cdrdao and cd-info read from it where they are
// installed; and the command line's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "common/crc32.h"
#include "common/parallel_parts.h"
#include "disc/sector_codec.h"
#include "tests/support/outside_tool.h"
#include "tests/support/test_support.h"
#include "tools/standin/command_line.h"
#include "tools/standin/dump_audio.h"
#include "tools/standin/dump_layout.h"
#include "tools/standin/dump_writer.h"
#include "tools/standin/standin.h"

namespace talv {
namespace {

namespace fs = std::filesystem;
using test::expect_lines;
using test::tool_missing;
using test::ToolRun;
#if !defined(_WIN32)
using test::run_tool;
#endif

// The original's sectors, and the disc's absolute sectors around them worked out by hand:
// track 1's 300 sectors of tone, track 2's 225 of pregap, the original, 150 of postgap, then
// track 3's 150 of pregap silence and 300 of tone.
constexpr std::uint32_t kN = 178316;
// Ties the hand-worked sector numbers below to the size the tool itself uses. If the original's
// size changes, the build stops here instead of the tests checking the wrong sectors.
static_assert(kN * 2048ull == standin::kOriginalTrackSize);
// Sector counts turn into times at 75 sectors a second, so 300 is 4 seconds. The address in a
// sector's header also counts the 150 sectors of lead-in: 525 + 150 = 675, which is 9 seconds.
constexpr std::uint32_t kDataPregap = 300;       // 00:04:00
constexpr std::uint32_t kDataStart = 525;        // 00:07:00, header 00:09:00
constexpr std::uint32_t kPostgap = 525 + kN;     // 178841
// 525 + 150 sectors of postgap gives the 675. With kN added, 178991 = 2386 * 75 + 41, and 2386
// seconds are 39:46, hence 39:46:41.
constexpr std::uint32_t kTailPregap = 675 + kN;  // 178991, 39:46:41
constexpr std::uint32_t kTailStart = 825 + kN;   // 179141, 39:48:41
// One past the last sector, so it is also the disc's length in sectors and the expected start of
// the lead-out.
constexpr std::uint32_t kDiscEnd = 1125 + kN;    // 179441, 39:52:41

const std::string kCue = "Talvoren (Stand-in).cue";
const std::string kTrack1 = "Talvoren (Stand-in) (Track 1).bin";
const std::string kTrack2 = "Talvoren (Stand-in) (Track 2).bin";
const std::string kTrack3 = "Talvoren (Stand-in) (Track 3).bin";
const std::string kIso = "Talvoren (Stand-in) (Track 2).iso";
const std::string kSingle = "Talvoren (Stand-in).bin";

// Ends each line with CR LF, the last one too. The result is compared with the whole cue sheet, so
// a missing final line end or a bare LF fails the test.
std::string crlf(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// A dump's file: the absolute sectors it holds and its bytes a sector.
struct HeldFile {
    std::string name;
    // Absolute sector number on the disc, counted from 0 at the start of track 1 and without the
    // lead-in.
    std::uint32_t first;
    std::uint32_t sectors;
    // 2352 for raw sectors, 2048 where the file holds user data alone. The block check, the audio
    // check and the gap checks choose their path by this size.
    std::size_t sector_bytes;
};

// One command line and what it must produce. The files listed here serve twice: as the exact
// expected content of the dump folder, and as the map DumpReader uses to find a sector.
struct DumpCase {
    const char* name;
    std::vector<std::string> args;
    SectorMode mode;
    std::string cue;
    std::vector<HeldFile> files;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DumpCase. Failures then show the case's name instead of a dump of the struct.
void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
std::string tracks_cue(const char* data_track) {
    // Each FILE line starts the times again at zero. Track 2's INDEX 01 at 00:03:00 is therefore
    // 225 sectors into its own file, which is absolute sector 300 + 225 = 525.
    return crlf({
        "FILE \"Talvoren (Stand-in) (Track 1).bin\" BINARY",
        "  TRACK 01 AUDIO",
        "    INDEX 01 00:00:00",
        "FILE \"Talvoren (Stand-in) (Track 2).bin\" BINARY",
        data_track,
        "    INDEX 00 00:00:00",
        "    INDEX 01 00:03:00",
        "FILE \"Talvoren (Stand-in) (Track 3).bin\" BINARY",
        "  TRACK 03 AUDIO",
        "    INDEX 00 00:00:00",
        "    INDEX 01 00:02:00",
    });
}

std::string single_cue(const char* data_track) {
    // With one file the times run on from the disc's start, so they equal the absolute sectors:
    // 00:07:00 is 525 and 39:46:41 is 178991.
    return crlf({
        "FILE \"Talvoren (Stand-in).bin\" BINARY",
        "  TRACK 01 AUDIO",
        "    INDEX 01 00:00:00",
        data_track,
        "    INDEX 00 00:04:00",
        "    INDEX 01 00:07:00",
        "  TRACK 03 AUDIO",
        "    INDEX 00 39:46:41",
        "    INDEX 01 39:48:41",
    });
}

std::string iso_cue() {
    // The 2048-byte file holds no gaps, so PREGAP and POSTGAP tell the reader to make them up.
    // INDEX 01 is then at the very start of the file.
    return crlf({
        "FILE \"Talvoren (Stand-in) (Track 1).bin\" BINARY",
        "  TRACK 01 AUDIO",
        "    INDEX 01 00:00:00",
        "FILE \"Talvoren (Stand-in) (Track 2).iso\" BINARY",
        "  TRACK 02 MODE1/2048",
        "    PREGAP 00:03:00",
        "    INDEX 01 00:00:00",
        "    POSTGAP 00:02:00",
        "FILE \"Talvoren (Stand-in) (Track 3).bin\" BINARY",
        "  TRACK 03 AUDIO",
        "    INDEX 00 00:00:00",
        "    INDEX 01 00:02:00",
    });
}

const std::vector<DumpCase>& dump_cases() {
    // Track 2's file carries its own gaps: 225 + 178316 + 150 = 178691 sectors starting at 300, so
    // it ends exactly where track 3's file begins at 178991.
    const std::vector<HeldFile> tracks = {{kTrack1, 0,           300,                 2352},
                                          {kTrack2, kDataPregap, 225 + kN + 150,      2352},
                                          {kTrack3, kTailPregap, 450,                 2352}};
    const std::vector<HeldFile> single = {{kSingle, 0,           kDiscEnd,            2352}};
    // Sectors 300 to 524 and 178841 to 178990 are in no file of this layout. Reading them through
    // DumpReader throws, so the test must not ask for them.
    const std::vector<HeldFile> iso =    {{kTrack1, 0,           300,                 2352},
                                          {kIso,    kDataStart,  kN,                  2048},
                                          {kTrack3, kTailPregap, 450,                 2352}};
    // The argument lists vary on purpose: --disc alone must give separate tracks in mode 1, and
    // --disc-layout without --disc must still produce a dump. There is no iso case with mode 2
    // because the command line refuses that pair.
    static const std::vector<DumpCase> aCases = {
        {"TracksMode1", {"--disc"},                                               SectorMode::Mode1,
         tracks_cue("  TRACK 02 MODE1/2352"), tracks},
        {"TracksMode2", {"--disc", "--disc-mode", "2"},                           SectorMode::Mode2,
         tracks_cue("  TRACK 02 MODE2/2352"), tracks},
        {"SingleMode1", {"--disc-layout", "single"},                              SectorMode::Mode1,
         single_cue("  TRACK 02 MODE1/2352"), single},
        {"SingleMode2", {"--disc", "--disc-layout", "single", "--disc-mode", "2"},
                                                                                  SectorMode::Mode2,
         single_cue("  TRACK 02 MODE2/2352"), single},
        {"IsoMode1",    {"--disc", "--disc-layout", "iso", "--disc-mode", "1"},   SectorMode::Mode1,
         iso_cue(),                           iso},
    };
    return aCases;
}
// clang-format on

test::RunResult run_standin(const std::vector<std::string>& args) {
    // The first entry stands for the program's name, as a main function expects; the real
    // arguments follow it.
    std::vector<std::string> argv{"talv-standin"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_main(standin::standin_main, argv);
}

// A stand-in with its dump, built by the command line.
struct BuiltDump {
    // Must stay the first member: members are initialised in the order they are declared, and both
    // paths below are built from root.path().
    test::TempDir root;
    fs::path dump;
    fs::path original;
    test::RunResult result;

    explicit BuiltDump(const std::vector<std::string>& args)
        : dump(root.path() / "dump"),
          original(root.path() / "english-cd" / "talvoren02.iso.original") {
        // The caller passes options only; the target folder goes after them as the last argument.
        // The constructor does not check the result, so a test has to look at result.exit_code
        // before it reads any file.
        std::vector<std::string> with_folder = args;
        with_folder.push_back(root.path().string());
        result = run_standin(with_folder);
    }
};

// Reads a dump's sectors by their absolute numbers.
class DumpReader {
public:
    DumpReader(fs::path folder, std::vector<HeldFile> files)
        : m_folder(std::move(folder)), m_files(std::move(files)) {}

    // count sectors from first, all in one file; throws when no file holds them whole.
    std::vector<std::uint8_t> read(std::uint32_t first, std::uint32_t count) const {
        // The position in the file is counted from the file's first sector. With separate tracks,
        // sector 375 is number 75 in track 2's file, at byte 75 * 2352 = 176400.
        const HeldFile& file = holder(first, count);
        const std::size_t bytes = count * file.sector_bytes;
        auto read = test::read_file_range(
            m_folder / file.name, std::uint64_t{first - file.first} * file.sector_bytes, bytes);
        // A file cut short would otherwise hand back fewer bytes than the callers index into.
        if (read.size() != bytes) throw std::runtime_error("short read of " + file.name);
        return read;
    }
    std::size_t sector_bytes(std::uint32_t sector) const { return holder(sector, 1).sector_bytes; }

private:
    const HeldFile& holder(std::uint32_t first, std::uint32_t count) const {
        for (const HeldFile& file : m_files) {
            // The whole range must lie within one file. A range that runs from one file into the
            // next finds no holder and throws, even if the two files together have all its
            // sectors.
            if (first >= file.first && first + count <= file.first + file.sectors) return file;
        }
        throw std::runtime_error("no file holds sectors from " + std::to_string(first));
    }
    fs::path m_folder;
    std::vector<HeldFile> m_files;
};

// Returns a view, not a copy: the vector has to outlive the span, so never pass a temporary. The
// caller keeps i within the sectors that were read.
std::span<const std::uint8_t> sector_at(const std::vector<std::uint8_t>& bytes, std::size_t i,
                                        std::size_t sector_bytes) {
    return std::span(bytes).subspan(i * sector_bytes, sector_bytes);
}

// "" or what is wrong with raw data sector `sector` of a dump.
std::string data_sector_fault(std::span<const std::uint8_t> raw, std::uint32_t sector,
                              SectorMode mode) {
    // The absolute sector number goes into the check too, so a sector that is sound in itself but
    // lies at the wrong place is caught. The failed check is read through check.first() only once
    // whole() has said no.
    const SectorCheck check = check_sector(raw, sector, mode);
    if (!check.whole())
        return "sector " + std::to_string(sector) + " fails check " +
               std::to_string(static_cast<int>(*check.first()));
    // A mode 2 sector can also be form 2, which carries 2324 user bytes with weaker protection.
    // The data track has to be form 1 throughout.
    if (check.user_bytes != 2048) return "sector " + std::to_string(sector) + " is not form 1";
    // The mode 2 subheader is four bytes written twice: file 0, channel 0, submode 8 for data,
    // coding 0. It follows the 12 sync bytes and the 4 header bytes, hence offset 16.
    const std::array<std::uint8_t, 8> subheaders = {0, 0, 8, 0, 0, 0, 8, 0};
    if (mode == SectorMode::Mode2 &&
        !std::equal(subheaders.begin(), subheaders.end(), raw.begin() + 16))
        return "sector " + std::to_string(sector) + " has another subheader";
    return "";
}

// User data starts after 12 sync and 4 header bytes, at 16. In mode 2 the 8 subheader bytes move
// it to 24. This is for 2352-byte sectors; a 2048-byte sector is user data already.
std::span<const std::uint8_t> user_of(std::span<const std::uint8_t> raw, SectorMode mode) {
    return raw.subspan(mode == SectorMode::Mode2 ? 24 : 16, 2048);
}

// Every sector in [first, first + count) checked as a data sector of zero user data.
std::string data_gap_fault(const DumpReader& dump, std::uint32_t first, std::uint32_t count,
                           SectorMode mode) {
    const std::vector<std::uint8_t> bytes = dump.read(first, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Takes 2352-byte sectors for granted, so call this just for layouts that hold the gaps
        // raw.
        const auto raw = sector_at(bytes, i, 2352);
        std::string fault = data_sector_fault(raw, first + i, mode);
        if (!fault.empty()) return fault;
        const auto user = user_of(raw, mode);
        // A gap sector can pass every sector check and still carry data, so the user bytes are
        // looked at separately.
        if (std::any_of(user.begin(), user.end(), [](std::uint8_t b) { return b != 0; }))
            return "gap sector " + std::to_string(first + i) + " holds user data";
    }
    return "";
}

// The data track in blocks: each raw sector checked, and the CRC-32 of the block's user data
// beside that of the original's same bytes.
struct DataBlock {
    // A block that was never filled in has two equal sums and no fault, and would pass. Work that
    // stops early must therefore leave a fault in its block.
    std::uint32_t dump_crc = 0;
    std::uint32_t original_crc = 0;
    std::string fault;
};
// Bounds the memory each item needs: 1024 sectors are 2 MiB of user data, read once from the
// original and once from the dump.
constexpr std::uint32_t kBlockSectors = 1024;

bool check_data_block(const DumpReader& dump, const fs::path& original, SectorMode mode,
                      std::uint32_t first, DataBlock& block) {
    // The last block is shorter: 174 * 1024 = 178176, which leaves 140 sectors of the 178316.
    const std::uint32_t count = std::min(kBlockSectors, kN - first);
    block.original_crc =
        crc32_of(test::read_file_range(original, first * 2048ull, count * 2048ull));
    const std::vector<std::uint8_t> got = dump.read(kDataStart + first, count);
    // A file of 2048-byte sectors has no headers or check bytes to test, so its bytes are compared
    // with the original's as they are.
    if (dump.sector_bytes(kDataStart) == 2048) {
        block.dump_crc = crc32_of(got);
        return true;
    }
    // Joins the user data of the raw sectors, so that the sum covers the same bytes in the same
    // order as the original's.
    std::vector<std::uint8_t> user;
    user.reserve(std::size_t{count} * 2048);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto raw = sector_at(got, i, 2352);
        // Block positions count from the start of the original; the sector check wants the
        // absolute number, so kDataStart is added.
        block.fault = data_sector_fault(raw, kDataStart + first + i, mode);
        if (!block.fault.empty()) return false;
        const auto bytes = user_of(raw, mode);
        user.insert(user.end(), bytes.begin(), bytes.end());
    }
    block.dump_crc = crc32_of(user);
    return true;
}

std::vector<DataBlock> data_blocks(const DumpReader& dump, const fs::path& original,
                                   SectorMode mode) {
    // Rounds up to 175 blocks so that the short last one is included. The vector gets its full
    // size before the work starts, and each item writes to its own element alone, so the items
    // need no lock.
    std::vector<DataBlock> blocks((kN + kBlockSectors - 1) / kBlockSectors);
    (void)run_in_order(blocks.size(), usable_threads(8), [&](std::size_t, std::size_t i) {
        try {
            return check_data_block(dump, original, mode,
                                    static_cast<std::uint32_t>(i) * kBlockSectors, blocks[i]);
        } catch (const std::exception& error) {  // items must not throw
            // Keeps the reason, such as a missing or short file, so the test reports it against
            // this block.
            blocks[i].fault = error.what();
            return false;
        }
    });
    return blocks;
}

std::string read_text(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

void expect_files(const BuiltDump& built, const DumpCase& c) {
    EXPECT_EQ(read_text(built.dump / kCue), c.cue);
    // The folder's listing comes in no fixed order, so both lists are sorted before they are
    // compared. Comparing whole lists also catches a file too many, not just a missing one.
    std::vector<std::string> names, wanted{kCue};
    for (const fs::directory_entry& entry : fs::directory_iterator(built.dump))
        names.push_back(entry.path().filename().string());
    for (const HeldFile& file : c.files) {
        wanted.push_back(file.name);
        EXPECT_EQ(fs::file_size(built.dump / file.name), file.sectors * file.sector_bytes)
            << file.name;
    }
    std::sort(names.begin(), names.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(names, wanted);
}

// Checks the tone in two ways. The opening bytes are worked out by hand and test the tone itself;
// the comparison with write_tone_sector then covers all 300 sectors, but would not notice a
// mistake in that function.
void expect_tone(const DumpReader& dump, std::uint32_t first, unsigned track,
                 const std::array<std::uint8_t, 8>& opening) {
    const std::vector<std::uint8_t> bytes = dump.read(first, 300);
    EXPECT_TRUE(std::equal(opening.begin(), opening.end(), bytes.begin())) << "track " << track;
    std::array<std::uint8_t, 2352> wanted;
    for (std::uint32_t i = 0; i < 300; ++i) {
        // The sector number here counts from the start of the track's tone, not from the start of
        // the disc.
        standin::write_tone_sector(track, i, wanted);
        const auto got = sector_at(bytes, i, 2352);
        ASSERT_TRUE(std::equal(got.begin(), got.end(), wanted.begin()))
            << "track " << track << " sector " << i;
    }
}

void expect_silence(const DumpReader& dump, std::uint32_t first, std::uint32_t count) {
    const std::vector<std::uint8_t> bytes = dump.read(first, count);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
        << "silence from " << first;
}

// Track 1's ramps open with -30000 and 1000, then -29700 and 800; track 3's with 3000 and 2800
// on the right.
void expect_audio(const DumpReader& dump, bool gaps_held) {
    // Samples are signed 16-bit, low byte first, left before right: D0 8A is 0x8AD0, or 35536 -
    // 65536 = -30000, and E8 03 is 0x03E8 = 1000.
    expect_tone(dump, 0, 1, {0xD0, 0x8A, 0xE8, 0x03, 0xFC, 0x8B, 0x20, 0x03});
    // The first second of track 2's pregap, sectors 300 to 374, is still audio silence. Its other
    // 150 sectors are data sectors and are checked as such by the test.
    if (gaps_held) expect_silence(dump, kDataPregap, 75);
    expect_silence(dump, kTailPregap, 150);
    expect_tone(dump, kTailStart, 3, {0xD0, 0x8A, 0xB8, 0x0B, 0xFC, 0x8B, 0xF0, 0x0A});
}

// Headers worked out by hand: the pregap's first data sector, the original's first, the
// postgap's last.
void expect_headers(const DumpReader& dump, SectorMode mode) {
    struct Header {
        std::uint32_t sector;
        std::array<std::uint8_t, 3> address;
    };
    // Addresses are in BCD and include the lead-in. The postgap's last sector is 178990; with 150
    // added it is 179140 = 2388 * 75 + 40, so 39:48:40 is stored as 0x39, 0x48, 0x40.
    const Header aHeaders[] = {{375, {0x00, 0x07, 0x00}},
                               {kDataStart, {0x00, 0x09, 0x00}},
                               {kTailPregap - 1, {0x39, 0x48, 0x40}}};
    for (const Header& header : aHeaders) {
        const std::vector<std::uint8_t> raw = dump.read(header.sector, 1);
        EXPECT_TRUE(std::equal(header.address.begin(), header.address.end(), raw.begin() + 12));
        // The mode byte comes right after the three address bytes, which start at offset 12.
        EXPECT_EQ(raw[15], mode == SectorMode::Mode2 ? 2 : 1) << header.sector;
    }
}

// Sample sectors' user data byte for byte: zero ones at the ends, planted ones between.
void expect_samples(const DumpReader& dump, const fs::path& original, SectorMode mode) {
    // Much of the comparison could be zeros against zeros. At least one sample has to hold other
    // bytes, or the test would prove little.
    bool planted = false;
    for (const std::uint32_t sector : {0u, 2u, kN / 2, 178094u, kN - 1}) {
        const auto want = test::read_file_range(original, sector * 2048ull, 2048);
        planted =
            planted || std::any_of(want.begin(), want.end(), [](std::uint8_t b) { return b; });
        const std::vector<std::uint8_t> got = dump.read(kDataStart + sector, 1);
        // The size of the sector that was read tells the layouts apart: 2048 bytes are user data
        // already, 2352 have to be cut. The span looks into got, which stays alive for the
        // comparison.
        const auto user =
            got.size() == 2048 ? std::span<const std::uint8_t>(got) : user_of(got, mode);
        EXPECT_TRUE(std::equal(user.begin(), user.end(), want.begin())) << "sector " << sector;
    }
    EXPECT_TRUE(planted) << "no sample holds planted bytes";
}

class StandinDump : public testing::TestWithParam<DumpCase> {};

// The small checks of names, sizes, audio and gaps run before the pass over the whole data track.
// That pass compares CRC-32 sums by block, and a few sectors are compared byte for byte at the
// end.
TEST_P(StandinDump, HoldsTheDiscAsItsLayoutSays) {
    const DumpCase& c = GetParam();
    const BuiltDump built(c.args);
    ASSERT_EQ(built.result.exit_code, 0) << built.result.output;
    EXPECT_EQ(built.result.output,
              "Stand-in disc built in " + built.root.path().string() +
                  "\nWorking folder: " + (built.root.path() / "work").string() +
                  "\nDisc dump: " + (built.dump / kCue).string() + "\n");
    expect_files(built, c);
    const DumpReader dump(built.dump, c.files);
    // Taken from the layout's file table, not from the mode: it is false for the iso layout alone.
    const bool raw = dump.sector_bytes(kDataStart) == 2352;
    expect_audio(dump, raw);
    if (raw) {
        // Sectors 375 to 524, the part of the pregap that is already written as data.
        EXPECT_EQ(data_gap_fault(dump, kDataPregap + 75, 150, c.mode), "");
        EXPECT_EQ(data_gap_fault(dump, kPostgap, 150, c.mode), "");
        expect_headers(dump, c.mode);
    }
    const std::vector<DataBlock> blocks = data_blocks(dump, built.original, c.mode);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The fault is tested before the sums, because a block with a fault stopped before its
        // dump_crc was worked out.
        ASSERT_EQ(blocks[i].fault, "") << "block " << i;
        ASSERT_EQ(blocks[i].dump_crc, blocks[i].original_crc) << "block " << i;
    }
    expect_samples(dump, built.original, c.mode);
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, StandinDump, testing::ValuesIn(dump_cases()),
                         [](const testing::TestParamInfo<DumpCase>& param_info) {
                             return param_info.param.name;
                         });

// What a disc tool installed on this machine reads from the dump.
struct ToolCase {
    const char* name;
    std::vector<std::string> args;
    bool one_bin;  // cd-info reads only these: it looks for the BIN named after the cue sheet
    const char* cdrdao_data_mode;
    const char* cd_info_data_type;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

// clang-format off
const ToolCase aToolCases[] = {
    {"TracksMode1", {"--disc"},                                      false, "MODE1_RAW", "data"},
    {"TracksMode2", {"--disc", "--disc-mode", "2"},                  false, "MODE2_RAW", "XA"},
    {"SingleMode1", {"--disc-layout", "single"},                     true,  "MODE1_RAW", "data"},
    {"SingleMode2", {"--disc-layout", "single", "--disc-mode", "2"}, true,  "MODE2_RAW", "XA"},
};
// clang-format on


class DumpTools : public testing::TestWithParam<ToolCase> {};

TEST_P(DumpTools, CdrdaoReadsThreeTracksWhereTheyLie) {
    if (const std::string why = tool_missing("cdrdao"); !why.empty()) GTEST_SKIP() << why;
#if !defined(_WIN32)
    const BuiltDump built(GetParam().args);
    ASSERT_EQ(built.result.exit_code, 0) << built.result.output;
    // The cue sheet's name has spaces and brackets, so it needs the quotes in the command.
    const ToolRun run = run_tool(built.dump, "cdrdao show-toc \"" + kCue + "\"");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    // The END of a track is one past its last sector. Track 2 ends at 178991, not 178841, because
    // its 150 sectors of postgap count as part of it.
    expect_lines(run.output,
                 {"TRACK  1  Mode AUDIO:", "START  00:00:00(     0)",
                  "TRACK  2  Mode " + std::string(GetParam().cdrdao_data_mode) + ":",
                  "PREGAP 00:03:00(   225)", "START  00:07:00(   525)", "END    39:46:41(178991)",
                  "TRACK  3  Mode AUDIO:", "START  39:48:41(179141)", "END    39:52:41(179441)"});
#endif
}

TEST_P(DumpTools, CdInfoReadsThreeTracksWhereTheyLie) {
    if (!GetParam().one_bin)
        GTEST_SKIP() << "cd-info reads one BIN only, the one named after the cue sheet";
    if (const std::string why = tool_missing("cd-info"); !why.empty()) GTEST_SKIP() << why;
#if !defined(_WIN32)
    const BuiltDump built(GetParam().args);
    ASSERT_EQ(built.result.exit_code, 0) << built.result.output;
    // Sector 179141 is printed as 39:50:41, since 179141 + 150 = 179291 = 2390 * 75 + 41. The
    // number beside the time leaves the lead-in out. Track 170 is 0xAA, the number of the
    // lead-out.
    const ToolRun run =
        run_tool(built.dump, "cd-info --no-device-info --cue-file \"" + kCue + "\"");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // Its times count the lead-in's two seconds.
    expect_lines(run.output, {"  1: 00:02:00  000000 audio",
                              "  2: 00:09:00  000525 " + std::string(GetParam().cd_info_data_type),
                              "  3: 39:50:41  179141 audio", "170: 39:54:41  179441 leadout"});
#endif
}

INSTANTIATE_TEST_SUITE_P(Layouts, DumpTools, testing::ValuesIn(aToolCases),
                         [](const testing::TestParamInfo<ToolCase>& param_info) {
                             return param_info.param.name;
                         });

TEST(StandinDumpCommandLine, MistakesAreRefusedBeforeAnythingIsBuilt) {
    test::TempDir dir;
    // A path that does not exist yet. Its absence after each run shows that the arguments were
    // judged before any folder was made.
    const std::string missing = (dir.path() / "missing").string();
    // Expected for both orders of the two options, so the pair can only be judged once all the
    // arguments have been read.
    const std::string iso_mode2 =
        "talv-standin: --disc-layout iso holds the data track's user "
        "data alone, which has no MODE2 form; nothing was changed\n";
    struct Case {
        std::vector<std::string> args;
        std::string output;  // "" for the usage
    };
    // clang-format off
    const Case aCases[] = {
        {{"--disc-layout", "cd", missing},                     ""},
        {{"--disc-layout", "Single", missing},                 ""},
        {{"--disc-mode", "3", missing},                        ""},
        {{"--disc-mode", "", missing},                         ""},
        {{missing, "--disc-layout"},                           ""},
        {{"--disc", "--disc-mode"},                            ""},
        {{"--disc-layout", "iso", "--disc-mode", "2", missing}, iso_mode2},
        {{"--disc-mode", "2", "--disc-layout", "iso", missing}, iso_mode2},
    };
    // clang-format on
    for (const Case& c : aCases) {
        const test::RunResult result = run_standin(c.args);
        EXPECT_EQ(result.exit_code, 2) << testing::PrintToString(c.args);
        if (c.output.empty()) {
            // rfind with position 0 looks at the start of the text alone, so the rest of the usage
            // may change without breaking this test.
            EXPECT_EQ(result.output.rfind("Use: talv-standin [--force] [--disc] ", 0), 0u)
                << result.output;
        } else {
            EXPECT_EQ(result.output, c.output);
        }
        EXPECT_FALSE(fs::exists(missing)) << testing::PrintToString(c.args);
    }
}

// The writer's refusals: the message, and no cue sheet naming files that were not written.
TEST(StandinDumpWriter, FailuresAreToldAndLeaveNoCueSheet) {
    test::TempDir dir;
    const fs::path whole = dir.path() / "four-sectors.original";
    test::write_file(whole, std::vector<std::uint8_t>(4 * 2048, 0x5A));
    const fs::path part = dir.path() / "part-sector.original";
    // 4097 bytes, one more than two whole sectors.
    test::write_file(part, std::vector<std::uint8_t>(2 * 2048 + 1, 0x5A));
    const fs::path taken = dir.path() / "taken";
    // A file cannot be created where a folder of that name already stands, so the writer fails at
    // its third file, after two have been written.
    fs::create_directories(taken / kTrack3);  // a folder where a track file goes
    struct Case {
        fs::path original;
        fs::path folder;
        std::string message;
    };
    const Case aCases[] = {
        {part, dir.path() / "part", part.string() + " is not a whole number of 2048-byte sectors"},
        {dir.path() / "missing.original", dir.path() / "missing",
         "cannot read " + (dir.path() / "missing.original").string()},
        {whole, taken, "cannot create " + (taken / kTrack3).string()},
    };
    for (const Case& c : aCases) {
        try {
            (void)standin::write_disc_dump(c.original, c.folder, {});
            // Reaching this line means that no exception came. ADD_FAILURE records it and lets the
            // remaining cases run.
            ADD_FAILURE() << "written into " << c.folder;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        // The cue sheet must come after the track files: in the last case two of them are already
        // there when the writer fails.
        EXPECT_FALSE(fs::exists(c.folder / kCue)) << c.folder;
    }
    // Refused before anything was made; the folder taken holds track 1 and 2 already.
    EXPECT_FALSE(fs::exists(dir.path() / "part"));
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
    // The small original gives 225 + 4 + 150 = 379 sectors. The full size shows that track 2 was
    // complete before the failure at track 3.
    EXPECT_EQ(fs::file_size(taken / kTrack2), (225 + 4 + 150) * 2352u);
}

// The number of tracks on the disc sets the width, not the track's own number: track 1 of 3 is
// written 1, track 1 of 10 is written 01.
TEST(StandinDumpLayout, TrackFileNamesTakeTwoDigitsFromTenTracks) {
    struct Case {
        unsigned number;
        std::size_t tracks;
        const char* name;
    };
    // clang-format off
    const Case aCases[] = {
        {1,  3,  "Talvoren (Stand-in) (Track 1).bin"},
        {9,  9,  "Talvoren (Stand-in) (Track 9).bin"},
        {1,  10, "Talvoren (Stand-in) (Track 01).bin"},
        {12, 12, "Talvoren (Stand-in) (Track 12).bin"},
    };
    // clang-format on
    for (const Case& c : aCases)
        EXPECT_EQ(standin::track_file_name(c.number, c.tracks, "bin"), c.name) << c.number;
}

// The disc's last sector must have a two-digit minute: 99:59:74 less the lead-in's 150 frames,
// less the 1125 sectors around the original.
TEST(StandinDumpLayout, TheDiscIsRefusedWhereItWouldNotFitAnAddress) {
    // 99:59:74 is frame 449999. With 448725 sectors the disc has 449850, and its last one, 449849,
    // plus 150 gives exactly that. One sector more would need minute 100, which two BCD digits
    // cannot hold.
    const standin::StandinDisc fits(448725, {});
    EXPECT_EQ(fits.total_sectors(), 449850u);
    EXPECT_THROW(standin::StandinDisc(448726, {}), std::runtime_error);
    // 16 sectors fit easily, so the refusal comes from the layout and mode alone. It is an
    // invalid_argument, which a handler for runtime_error does not catch.
    EXPECT_THROW(standin::StandinDisc(16, {standin::DumpLayout::Iso, SectorMode::Mode2}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace talv
