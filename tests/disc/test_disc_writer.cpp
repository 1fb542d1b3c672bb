// The English disc from small dumps made here by the codec, in each layout dumps come in: an
// audio track of 10 sectors, the data track (a 225-sector pregap, 20 sectors that held the
// original, a 150-sector postgap), an audio track with its 150-sector pregap; the "English"
// track 3 sectors longer than the original. The cue sheets written are worked out by hand, the
// data track's sectors checked at their addresses, the gaps and audio held to the dump; and the
// proof passes on each result.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/error_words.h"
#include "common/platform.h"
#include "disc/cue_file.h"
#include "disc/disc_proof.h"
#include "disc/disc_writer.h"
#include "disc/dump_tracks.h"
#include "disc/sector_codec.h"
#include "tests/support/ctrl_c.h"
#include "tests/support/outside_tool.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;
using test::random_bytes;
using test::read_file;
using test::write_file;

// 2352 bytes: 12 of sync, 3 of address, the mode byte at 15, then what the mode lays out. The
// offsets used below all count from the sector's start.
constexpr std::size_t kRaw = kRawSectorBytes;
constexpr std::size_t kPregap = 225;
constexpr std::size_t kOriginalSectors = 20;
constexpr std::size_t kPostgap = 150;
// Longer than the original's 20 on purpose: whatever follows the data track has to move by 3
// sectors, so an address or INDEX merely copied from the dump shows up as wrong.
constexpr std::size_t kEnglishSectors = 23;
constexpr std::size_t kIsoExtraSectors = 4;  // an ISO dump's sectors past the original's
constexpr std::uint32_t kDataStart = 235;    // track 2's INDEX 01: 10 of audio, 225 of pregap

// DataFirst: a BIN a track, the data track first with no pregap and track 2 the second audio.
// Mixed: track 1 in a BIN of its own, tracks 2 and 3 in another.
enum class Layout { PerTrack, OneBin, IsoBesideAudio, DataFirst, Mixed };

// The subheader of the original's sector i: file 1, data; the last one ends the file and record.
std::array<std::uint8_t, 4> original_subheader(std::size_t i) {
    // The third byte is the submode: 0x08 says data, and 0x89 adds the end-of-file bit 0x80 and
    // the end-of-record bit 0x01. That makes sector 19 the one whose subheader differs from the
    // others.
    return {0x01, 0x00, static_cast<std::uint8_t>(i + 1 == kOriginalSectors ? 0x89 : 0x08), 0x00};
}

// A gap sector of no EDC and ECC: mode 0, or MODE2 form 2, with zero user data.
std::vector<std::uint8_t> bare_sector(std::uint32_t at, std::uint8_t mode) {
    // The vector starts as zeros, so whatever is not set below, the EDC and ECC fields among them,
    // stays zero.
    std::vector<std::uint8_t> s(kRaw);
    std::copy(kSyncPattern.begin(), kSyncPattern.end(), s.begin());
    const auto address = header_address(at);
    std::copy(address.begin(), address.end(), s.begin() + 12);
    s[15] = mode;
    // The subheader is stored twice, at bytes 16 to 19 and 20 to 23. The form 2 bit goes into the
    // submode of both copies, bytes 18 and 22, so that they agree.
    if (mode == 2) s[18] = s[22] = 0x20;
    return s;
}

// Appends one sector encoded for disc sector `at`, with its sync, address, EDC and ECC. The
// subheader counts only for MODE2. The ASSERT leaves this helper alone, so after a failure the
// caller goes on and the test is marked failed.
void add_sector(std::vector<std::uint8_t>& bytes, std::uint32_t at, bool mode2,
                std::span<const std::uint8_t> user, std::span<const std::uint8_t> subheader) {
    const std::size_t end = bytes.size();
    bytes.resize(end + kRaw);
    // Taken after the resize, which may move the bytes and would leave an earlier span pointing at
    // freed memory.
    const auto out = std::span(bytes).subspan(end, kRaw);
    const EncodeStatus status =
        mode2 ? encode_mode2_form1(at, subheader, user, out) : encode_mode1(at, user, out);
    ASSERT_EQ(status, EncodeStatus::Written);
}

// The data track's file as a preservation dump gives it, starting at disc sector 10 with its
// INDEX 00: 75 sectors coded like audio, 150 of zero user data, the original's 20, then the
// postgap: zero user data (MODE2: form 2), a mode-0 sector and an all-zero block last. First on
// the disc, it has no pregap and starts at sector 0.
std::vector<std::uint8_t> data_track_file(bool mode2, const std::vector<std::uint8_t>& original,
                                          bool first = false) {
    // The result is 225 + 20 + 150 = 395 sectors, or 170 when the track is first. The cue sheets
    // below and the file sectors named in the error texts rest on these lengths.
    std::vector<std::uint8_t> bytes;
    const std::vector<std::uint8_t> zeros(2048);
    const std::array<std::uint8_t, 4> blank{};
    if (!first) {
        bytes = random_bytes(75 * kRaw, 5);
        // File sector k lies at disc sector 10 + k, as track 1's 10 sectors come before it. The
        // first one coded here is file sector 75 at disc sector 85, and the last is 224 at 234,
        // just before INDEX 01.
        for (std::uint32_t k = 75; k < kPregap; ++k) add_sector(bytes, 10 + k, mode2, zeros, blank);
    }
    const std::uint32_t start = first ? 0 : kDataStart;
    for (std::size_t i = 0; i < kOriginalSectors; ++i) {
        add_sector(bytes, start + static_cast<std::uint32_t>(i), mode2,
                   std::span(original).subspan(i * 2048, 2048), original_subheader(i));
    }
    const std::uint32_t gap = start + kOriginalSectors;
    // Stops two short of the postgap's 150: k runs from 0 to 147, leaving the last two places to
    // the mode-0 sector and the zero block.
    for (std::uint32_t k = 0; k + 2 < kPostgap; ++k) {
        if (!mode2) {
            add_sector(bytes, gap + k, false, zeros, blank);
            continue;
        }
        // Inserted as it is, without the encoder, so these form 2 sectors keep a zero EDC. In
        // MODE1 the postgap goes through the encoder and does carry EDC and ECC.
        const auto s = bare_sector(gap + k, 2);
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    // The postgap's place 148. For a track that starts at 235 that is disc sector 235 + 20 + 148 =
    // 403.
    const auto mode0 = bare_sector(gap + kPostgap - 2, 0);
    bytes.insert(bytes.end(), mode0.begin(), mode0.end());
    // Growing the vector fills the new sector with zeros, sync and address included, which makes
    // the postgap's place 149.
    bytes.resize(bytes.size() + kRaw);
    return bytes;
}

// What went into the files, kept in memory to compare the written disc with. `data` is the data
// track alone even where its file holds other tracks too, and in the ISO layout its sectors have
// 2048 bytes, not 2352.
struct MadeDump {
    fs::path cue;
    fs::path english_path;
    bool mode2 = false;
    std::vector<std::uint8_t> audio1, data, audio3, english;
};

// Times count from the start of the FILE they stand under, so track 2's INDEX 01 is 00:03:00, its
// 225 pregap sectors, although it lies at disc sector 235.
const char kDumpPerTrack[] =
    "REM a stand-in dump\r\n"
    "FILE \"Stand In (Track 1).bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
    "FILE \"Stand In (Track 2).bin\" BINARY\r\n  TRACK 02 MODE1/2352\r\n"
    "    INDEX 00 00:00:00\r\n    INDEX 01 00:03:00\r\n"
    "FILE \"Stand In (Track 3).bin\" BINARY\r\n  TRACK 03 AUDIO\r\n"
    "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n";
// With one FILE the times run on through the disc: track 2 at sector 10 and its data at 235, track
// 3 at 10 + 395 = 405 and its INDEX 01 at 555. The lines end in a bare LF here, while the sheet
// expected from the writer ends them in CR LF.
const char kDumpOneBin[] =
    "FILE \"Stand In.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
    "  TRACK 02 MODE1/2352\n    INDEX 00 00:00:10\n    INDEX 01 00:03:10\n"
    "  TRACK 03 AUDIO\n    INDEX 00 00:05:30\n    INDEX 01 00:07:30\n";
// Track 1 has no INDEX 00, so file sector 0 is disc sector 0. Track 2's 150-sector pregap is in
// its file, hence its INDEX 00 and 01.
const char kDumpDataFirst[] =
    "FILE \"Stand In (Track 1).bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
    "FILE \"Stand In (Track 2).bin\" BINARY\r\n  TRACK 02 AUDIO\r\n"
    "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n";
// The data track's file is 395 sectors: track 3 at 00:05:20, its INDEX 01 at 00:07:20.
const char kDumpMixed[] =
    "FILE \"Stand In (Track 1).bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
    "FILE \"Stand In (Track 2).bin\" BINARY\r\n  TRACK 02 MODE1/2352\r\n"
    "    INDEX 00 00:00:00\r\n    INDEX 01 00:03:00\r\n"
    "  TRACK 03 AUDIO\r\n    INDEX 00 00:05:20\r\n    INDEX 01 00:07:20\r\n";
// The gaps here are PREGAP and POSTGAP lines, not bytes in a file. They take up room on the disc
// but add nothing to a file's size, so each INDEX 01 stays at 00:00:00.
const char kDumpIso[] =
    "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n    POSTGAP 00:02:00\n"
    "FILE \"a2.bin\" BINARY\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"
    "FILE \"a3.bin\" BINARY\n  TRACK 03 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n";

std::string sheet_text(const char* sheet, bool mode2) {
    std::string text = sheet;
    // Swaps the five characters of the mode and leaves "/2352". The sheet must contain
    // "MODE1/2352": where find comes back with npos, replace throws. The ISO sheet, a MODE1/2048
    // one, does not come through here.
    if (mode2) text.replace(text.find("MODE1/2352"), 5, "MODE2");
    return text;
}

// Makes the files of a layout in `dir` and returns their contents. Each layout but OneBin returns
// from a branch of its own; OneBin is what is left at the end. A longer English track can be asked
// for, while the dump's own lengths stay as they are.
MadeDump make_dump(const fs::path& dir, Layout layout, bool mode2,
                   std::size_t english_sectors = kEnglishSectors) {
    MadeDump made;
    made.mode2 = mode2;
    made.audio1 = random_bytes(10 * kRaw, 1);
    made.audio3 = random_bytes(160 * kRaw, 3);
    made.english = random_bytes(english_sectors * 2048, 4);
    made.english_path = dir / "english.iso";
    write_file(made.english_path, made.english);
    made.cue = dir / "Stand In.cue";
    // No raw sectors are built here, so the mode has no effect on the files. The ISO holds 24
    // sectors of 2048 bytes, 20 of the original and 4 more, and the audio becomes tracks 2 and 3.
    if (layout == Layout::IsoBesideAudio) {
        made.data = random_bytes((kOriginalSectors + kIsoExtraSectors) * 2048, 2);
        write_file(dir / "data.iso", made.data);
        write_file(dir / "a2.bin", made.audio1);
        write_file(dir / "a3.bin", made.audio3);
        write_file(made.cue, std::string(kDumpIso));
        return made;
    }
    made.data = data_track_file(mode2, random_bytes(kOriginalSectors * 2048, 2),
                                layout == Layout::DataFirst);
    // The disc has just one audio track, and it takes audio3, whose 160 sectors cover the 150 of
    // pregap the sheet gives it. audio1 is made but goes into no file.
    if (layout == Layout::DataFirst) {
        write_file(dir / "Stand In (Track 1).bin", made.data);
        write_file(dir / "Stand In (Track 2).bin", made.audio3);
        write_file(made.cue, sheet_text(kDumpDataFirst, mode2));
        return made;
    }
    if (layout == Layout::PerTrack) {
        write_file(dir / "Stand In (Track 1).bin", made.audio1);
        write_file(dir / "Stand In (Track 2).bin", made.data);
        write_file(dir / "Stand In (Track 3).bin", made.audio3);
        write_file(made.cue, sheet_text(kDumpPerTrack, mode2));
        return made;
    }
    if (layout == Layout::Mixed) {
        // The second BIN is 395 + 160 = 555 sectors, so track 3 begins at file sector 395, the
        // 00:05:20 of its sheet. made.data stays the data track alone.
        std::vector<std::uint8_t> two = made.data;
        two.insert(two.end(), made.audio3.begin(), made.audio3.end());
        write_file(dir / "Stand In (Track 1).bin", made.audio1);
        write_file(dir / "Stand In (Track 2).bin", two);
        write_file(made.cue, sheet_text(kDumpMixed, mode2));
        return made;
    }
    // OneBin: 10 + 395 + 160 = 565 sectors, in the order of the sheet's tracks.
    std::vector<std::uint8_t> bin = made.audio1;
    bin.insert(bin.end(), made.data.begin(), made.data.end());
    bin.insert(bin.end(), made.audio3.begin(), made.audio3.end());
    write_file(dir / "Stand In.bin", bin);
    write_file(made.cue, sheet_text(kDumpOneBin, mode2));
    return made;
}

// The dump read as the edition reads it, its files and the English ISO held while it lives.
class OpenedDump {
public:
    // The sheet is parsed, the tracks are read from it, and only then are the files held. A step
    // that fails records the failure and returns early, leaving no handles and m_english at
    // kNoHandle, a state the destructor can take down.
    explicit OpenedDump(const MadeDump& made) : m_englishBytes(made.english.size()) {
        const CueParse parsed = read_cue_sheet(made.cue.string());
        EXPECT_TRUE(parsed.sheet) << parsed.error.message();
        if (!parsed.sheet) return;
        m_sheet = *parsed.sheet;
        DumpReading read = read_dump_tracks(m_sheet, made.cue.string());
        EXPECT_TRUE(read.dump) << read.error.message();
        if (!read.dump) return;
        m_dump = std::move(*read.dump);
        // One handle for each dump file, in the order of m_dump.files, so the same index finds a
        // file and its handle.
        for (const DumpFile& file : m_dump.files) m_handles.push_back(hold(file.path));
        m_english = hold(made.english_path.string());
    }
    ~OpenedDump() {
        for (const Handle h : m_handles) (void)platform().close_handle(h);
        // Still kNoHandle if the constructor returned before the English file was held.
        if (m_english != kNoHandle) (void)platform().close_handle(m_english);
    }
    // A copy would close the same handles a second time.
    OpenedDump(const OpenedDump&) = delete;
    OpenedDump& operator=(const OpenedDump&) = delete;

    // What the writer and the proof are given. The handles in it are closed with this object, so a
    // source may be used only while the object lives. `original` is the count of sectors taken as
    // the original's; the refusal cases pass other counts.
    [[nodiscard]] EnglishDiscSource source(std::uint64_t original = kOriginalSectors) const {
        return {m_sheet, m_dump, m_handles, m_english, m_englishBytes, original};
    }

private:
    // A failure is recorded and the handle still returned, so the caller's list keeps one entry
    // for each file.
    static Handle hold(const std::string& path) {
        Handle h = kNoHandle;
        EXPECT_EQ(platform().hold_file(path.c_str(), h), kErrorSuccess) << path;
        return h;
    }

    CueSheet m_sheet;
    DumpTracks m_dump;
    std::vector<Handle> m_handles;
    Handle m_english = kNoHandle;
    std::uint64_t m_englishBytes;
};

// What the edition makes for the writer: ../english-cd/english-disc.draft/.
fs::path make_draft_folder(const fs::path& dir) {
    const fs::path draft = dir / "english-cd" / "english-disc.draft";
    fs::create_directories(draft);
    return draft;
}

std::vector<std::uint8_t> sector_of(const std::vector<std::uint8_t>& bytes, std::size_t sector) {
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(sector * kRaw);
    // Two iterators in braces cannot become a list of bytes, so this picks the vector's range
    // constructor and copies the sector. Nothing checks the bounds: the sector has to lie wholly
    // within `bytes`.
    return {at, at + static_cast<std::ptrdiff_t>(kRaw)};
}

// Copies `count` sectors from sector `first`. `size` is 2048 for an ISO, whose sectors are user
// data alone, and then `first` counts in that size too.
std::vector<std::uint8_t> sectors_of(const std::vector<std::uint8_t>& bytes, std::size_t first,
                                     std::size_t count, std::size_t size = kRaw) {
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(first * size);
    return {at, at + static_cast<std::ptrdiff_t>(count * size)};
}

// The data track as written: its pregap the dump's, the English sectors whole at their
// addresses with the English user data, the postgap at the addresses after them.
void expect_data_track(const std::vector<std::uint8_t>& written, std::size_t first,
                       const std::vector<std::uint8_t>& dump, std::size_t dump_first,
                       const MadeDump& made) {
    const SectorMode mode = made.mode2 ? SectorMode::Mode2 : SectorMode::Mode1;
    // The pregap keeps its length and its place on the disc, so it has to match to the byte, the
    // 75 sectors coded like audio included.
    EXPECT_EQ(sectors_of(written, first, kPregap), sectors_of(dump, dump_first, kPregap));
    // Fixed at 235, so this check is only for layouts with 10 sectors of audio before the data
    // track, which each entry of kLayouts has.
    const std::uint32_t start = kDataStart;
    for (std::size_t i = 0; i < kEnglishSectors; ++i) {
        SCOPED_TRACE("English sector " + std::to_string(i));
        const auto s = sector_of(written, first + kPregap + i);
        const SectorCheck check = check_sector(s, start + static_cast<std::uint32_t>(i), mode);
        // The sector is checked against the address it must have, not the one it carries. ASSERT,
        // because the comparison below uses the offset found by this check: byte 16 in MODE1, byte
        // 24 after a MODE2 subheader.
        ASSERT_TRUE(check.whole()) << int{check.faults};
        ASSERT_EQ(check.user_bytes, kUserDataBytes);
        EXPECT_TRUE(std::equal(s.begin() + static_cast<std::ptrdiff_t>(check.user_offset),
                               s.begin() + static_cast<std::ptrdiff_t>(check.user_offset + 2048),
                               made.english.begin() + static_cast<std::ptrdiff_t>(i * 2048)));
    }
    // The two postgaps start at different file sectors: 225 + 23 = 248 as written, 225 + 20 = 245
    // in the dump. The same k in both is the same postgap sector.
    const std::size_t gap = first + kPregap + kEnglishSectors;
    const std::size_t dump_gap = dump_first + kPregap + kOriginalSectors;
    for (std::size_t k = 0; k < kPostgap; ++k) {
        SCOPED_TRACE("postgap sector " + std::to_string(k));
        const auto mine = sector_of(written, gap + k);
        auto theirs = sector_of(dump, dump_gap + k);
        // The disc address as written: 258 for k = 0, where the dump's sector had 255.
        const auto at = static_cast<std::uint32_t>(start + kEnglishSectors + k);
        if (k == kPostgap - 1) {
            EXPECT_EQ(mine, theirs);  // an all-zero block has no address to change
            continue;
        }
        const auto address = header_address(at);
        EXPECT_TRUE(std::equal(address.begin(), address.end(), mine.begin() + 12));
        // Bytes 15 to 2063 are the mode and what follows it, up to where MODE1 has its EDC. The
        // address at 12 to 14 and the bytes from 2064 on are left out, as a new address changes
        // the first and, where there are any, the EDC and ECC.
        EXPECT_TRUE(std::equal(mine.begin() + 15, mine.begin() + 2064, theirs.begin() + 15))
            << "only the address and what covers it change";
        // Leaves out the mode-0 sector at k = 148, which is not of the track's mode. In MODE2 the
        // rest are form 2 with a zero EDC, and the check has to take those as whole.
        if (k < kPostgap - 2) {
            EXPECT_TRUE(check_sector(mine, at, mode).whole());
        }
    }
}

// One expected result. `sizes` is one shorter than `files`: the cue sheet's size is not written
// down but taken from the length of `cue`.
struct LayoutCase {
    const char* name;
    Layout layout;
    bool mode2;
    std::vector<std::string> files;  // written, cue sheet last
    std::vector<std::uint64_t> sizes;  // of the track files
    std::string cue;
};

// The per-track and one-BIN sheets by hand: track 2 grows by 3 sectors, so in one BIN track
// 3's INDEX 00 goes from sector 405 (00:05:30) to 408 (00:05:33), its INDEX 01 from 555
// (00:07:30) to 558 (00:07:33).
const std::string kPerTrackCue =
    "REM a stand-in dump\r\n"
    "FILE \"talvoren-english (Track 01).bin\" BINARY\r\n"
    "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
    "FILE \"talvoren-english (Track 02).bin\" BINARY\r\n  TRACK 02 MODE1/2352\r\n"
    "    INDEX 00 00:00:00\r\n    INDEX 01 00:03:00\r\n"
    "FILE \"talvoren-english (Track 03).bin\" BINARY\r\n  TRACK 03 AUDIO\r\n"
    "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n";

// The data track comes to 225 + 23 + 150 = 398 sectors, the one BIN to 10 + 398 + 160 = 568, the
// shared BIN to 398 + 160 = 558. The table has to stand after kPerTrackCue: both are set at
// start-up in the order of the file, and two entries copy that string.
const LayoutCase kLayouts[] = {
    {"a BIN a track", Layout::PerTrack, false,
     {"talvoren-english (Track 01).bin", "talvoren-english (Track 02).bin",
      "talvoren-english (Track 03).bin", "talvoren-english.cue"},
     {10 * kRaw, 398 * kRaw, 160 * kRaw},
     kPerTrackCue},
    {"one BIN", Layout::OneBin, false,
     {"talvoren-english.bin", "talvoren-english.cue"},
     {568 * kRaw},
     "FILE \"talvoren-english.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
     "  TRACK 02 MODE1/2352\r\n    INDEX 00 00:00:10\r\n    INDEX 01 00:03:10\r\n"
     "  TRACK 03 AUDIO\r\n    INDEX 00 00:05:33\r\n    INDEX 01 00:07:33\r\n"},
    // Track 3 moves in its file with the data track's 3 sectors: 00:05:23 and 00:07:23.
    {"tracks 2 and 3 in one BIN", Layout::Mixed, false,
     {"talvoren-english (Track 01).bin", "talvoren-english (Track 02).bin",
      "talvoren-english.cue"},
     {10 * kRaw, 558 * kRaw},
     "FILE \"talvoren-english (Track 01).bin\" BINARY\r\n  TRACK 01 AUDIO\r\n"
     "    INDEX 01 00:00:00\r\n"
     "FILE \"talvoren-english (Track 02).bin\" BINARY\r\n  TRACK 02 MODE1/2352\r\n"
     "    INDEX 00 00:00:00\r\n    INDEX 01 00:03:00\r\n"
     "  TRACK 03 AUDIO\r\n    INDEX 00 00:05:23\r\n    INDEX 01 00:07:23\r\n"},
    {"MODE2 form 1, a BIN a track", Layout::PerTrack, true,
     {"talvoren-english (Track 01).bin", "talvoren-english (Track 02).bin",
      "talvoren-english (Track 03).bin", "talvoren-english.cue"},
     {10 * kRaw, 398 * kRaw, 160 * kRaw},
     [] {
         // MODE2 changes neither a sector's size nor a time, so the sheet differs from the MODE1
         // one in this word alone.
         std::string cue = kPerTrackCue;
         cue.replace(cue.find("MODE1"), 5, "MODE2");
         return cue;
     }()},
};

TEST(DiscWriter, EachLayoutIsWrittenAsTheDumpWasAndProved) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const MadeDump made = make_dump(dir.path(), c.layout, c.mode2);
        const OpenedDump opened(made);
        const fs::path draft = make_draft_folder(dir.path());
        const DiscWriting writing = write_english_disc(opened.source(), draft.string());
        ASSERT_TRUE(writing.disc) << writing.error;
        // ASSERT, because the loop below reads the writer's list at each expected index.
        ASSERT_EQ(writing.disc->files.size(), c.files.size());
        std::vector<std::uint64_t> sizes = c.sizes;
        // The cue sheet is the last file, so its size completes the list, and it counts towards
        // the disc's bytes as well.
        sizes.push_back(c.cue.size());
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(writing.disc->files[i].path, (draft / c.files[i]).string());
            EXPECT_EQ(writing.disc->files[i].bytes, sizes[i]);
            // The size is held to the file on disk too, apart from the figure the writer reports.
            EXPECT_EQ(fs::file_size(draft / c.files[i]), sizes[i]);
            total += sizes[i];
        }
        EXPECT_EQ(writing.disc->bytes, total);
        EXPECT_EQ(writing.disc->sectors, 568u);  // 10 + (225 + 23 + 150) + 160
        const auto cue = read_file(draft / "talvoren-english.cue");
        EXPECT_EQ(std::string(cue.begin(), cue.end()), c.cue);
        // The proof is given the source and the folder again, nothing from `writing`, so it has to
        // find the disc by itself.
        const DiscProof proof = prove_english_disc(opened.source(), draft.string());
        EXPECT_TRUE(proof.whole) << proof.failure;
    }
}

// The tracks' bytes of either raw layout: track 1's audio, the data track's file, track 3's.
struct TrackBytes {
    std::vector<std::uint8_t> audio1, data, audio3;
};

// Cuts the written files back into tracks, so that one set of checks serves the three ways of
// laying them out. The figures hold for an English track of 23 sectors, which makes the data track
// 398.
TrackBytes written_tracks(const fs::path& draft, Layout layout) {
    if (layout == Layout::PerTrack) {
        return {read_file(draft / "talvoren-english (Track 01).bin"),
                read_file(draft / "talvoren-english (Track 02).bin"),
                read_file(draft / "talvoren-english (Track 03).bin")};
    }
    if (layout == Layout::Mixed) {
        const auto two = read_file(draft / "talvoren-english (Track 02).bin");
        return {read_file(draft / "talvoren-english (Track 01).bin"), sectors_of(two, 0, 398),
                sectors_of(two, 398, 160)};
    }
    const auto bin = read_file(draft / "talvoren-english.bin");
    // The same cuts in one BIN: the data track from sector 10, track 3 from 10 + 398 = 408.
    return {sectors_of(bin, 0, 10), sectors_of(bin, 10, 398), sectors_of(bin, 408, 160)};
}

TEST(DiscWriter, TheDataTrackIsTheEnglishOneBetweenTheDumpsGapsAndTheAudioIsTheDumps) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const MadeDump made = make_dump(dir.path(), c.layout, c.mode2);
        const OpenedDump opened(made);
        const fs::path draft = make_draft_folder(dir.path());
        ASSERT_TRUE(write_english_disc(opened.source(), draft.string()).disc);
        const TrackBytes mine = written_tracks(draft, c.layout);
        EXPECT_EQ(mine.audio1, made.audio1);
        EXPECT_EQ(mine.audio3, made.audio3);
        // Both vectors hold the data track alone, so both start at sector 0 whatever file it came
        // from.
        expect_data_track(mine.data, 0, made.data, 0, made);
    }
}

TEST(DiscWriter, Mode2SectorsKeepTheSubheaderOfTheDumpsSectorAtTheirPlace) {
    test::TempDir dir;
    const MadeDump made = make_dump(dir.path(), Layout::PerTrack, true);
    const OpenedDump opened(made);
    const fs::path draft = make_draft_folder(dir.path());
    ASSERT_TRUE(write_english_disc(opened.source(), draft.string()).disc);
    const auto data = read_file(draft / "talvoren-english (Track 02).bin");
    // Where an English sector takes the place of an original one it carries that sector's
    // subheader. Sectors 20, 21 and 22 have none to take, so they repeat sector 19's, and 0x89 is
    // found on 19 to 22.
    for (std::size_t i = 0; i < kEnglishSectors; ++i) {
        SCOPED_TRACE("English sector " + std::to_string(i));
        // Past the original's 20, the last one's (its end-of-file marks too).
        const auto want = original_subheader(std::min(i, kOriginalSectors - 1));
        const auto s = sector_of(data, kPregap + i);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), s.begin() + 16));
        EXPECT_TRUE(std::equal(want.begin(), want.end(), s.begin() + 20));
    }
    // Holds the helper itself to the mark. Were the last subheader like the others, the loop above
    // could not tell a repeated last one from a plain data one.
    EXPECT_EQ(original_subheader(kOriginalSectors - 1)[2], 0x89);
    // The postgap's form 2 sectors have no EDC or ECC over their address: only it changed.
    const auto gap = sector_of(data, kPregap + kEnglishSectors);
    // File sector 248, the postgap's first, is now at disc sector 258, which is 00:05:33. The
    // submode shows that it is still form 2.
    EXPECT_EQ(gap[18], 0x20);
    const auto address = header_address(kDataStart + kEnglishSectors);
    EXPECT_TRUE(std::equal(address.begin(), address.end(), gap.begin() + 12));
}

TEST(DiscWriter, An2048ByteTrackBesideAudioIsWrittenAsAnIsoWithTheGapLinesKept) {
    test::TempDir dir;
    const MadeDump made = make_dump(dir.path(), Layout::IsoBesideAudio, false);
    const OpenedDump opened(made);
    const fs::path draft = make_draft_folder(dir.path());
    const DiscWriting writing = write_english_disc(opened.source(), draft.string());
    ASSERT_TRUE(writing.disc) << writing.error;
    // The English track's 23 sectors, then the ISO's 4 past the original's.
    auto iso = made.english;
    // Sectors past the original's 20 are kept and moved up behind the English track, so the file
    // grows from 24 to 27 sectors. An ISO's sectors have no addresses to change.
    const auto extra = sectors_of(made.data, kOriginalSectors, kIsoExtraSectors, 2048);
    iso.insert(iso.end(), extra.begin(), extra.end());
    EXPECT_EQ(read_file(draft / "talvoren-english (Track 01).iso"), iso);
    EXPECT_EQ(read_file(draft / "talvoren-english (Track 02).bin"), made.audio1);
    EXPECT_EQ(read_file(draft / "talvoren-english (Track 03).bin"), made.audio3);
    const auto cue = read_file(draft / "talvoren-english.cue");
    EXPECT_EQ(std::string(cue.begin(), cue.end()),
              "FILE \"talvoren-english (Track 01).iso\" BINARY\r\n  TRACK 01 MODE1/2048\r\n"
              "    INDEX 01 00:00:00\r\n    POSTGAP 00:02:00\r\n"
              "FILE \"talvoren-english (Track 02).bin\" BINARY\r\n  TRACK 02 AUDIO\r\n"
              "    PREGAP 00:02:00\r\n    INDEX 01 00:00:00\r\n"
              "FILE \"talvoren-english (Track 03).bin\" BINARY\r\n  TRACK 03 AUDIO\r\n"
              "    PREGAP 00:02:00\r\n    INDEX 01 00:00:00\r\n");
    // 27 ISO sectors, 150 of postgap; 150 of pregap and track 2's 10; 150 and track 3's 160.
    EXPECT_EQ(writing.disc->sectors, 27u + 150 + 150 + 10 + 150 + 160);
    const DiscProof proof = prove_english_disc(opened.source(), draft.string());
    EXPECT_TRUE(proof.whole) << proof.failure;
}

// The layout of most game discs: the data track first, addressed from the disc's start.
TEST(DiscWriter, ADataTrackFirstIsAddressedFromTheDiscsStart) {
    test::TempDir dir;
    const MadeDump made = make_dump(dir.path(), Layout::DataFirst, false);
    const OpenedDump opened(made);
    const fs::path draft = make_draft_folder(dir.path());
    const DiscWriting writing = write_english_disc(opened.source(), draft.string());
    ASSERT_TRUE(writing.disc) << writing.error;
    // 23 + 150 sectors of track 1 and 160 of track 2, whose pregap is already among its 160. No
    // audio comes before the data, so none is counted.
    EXPECT_EQ(writing.disc->sectors, 23u + 150 + 160);
    const auto cue = read_file(draft / "talvoren-english.cue");
    EXPECT_EQ(std::string(cue.begin(), cue.end()),
              "FILE \"talvoren-english (Track 01).bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
              "    INDEX 01 00:00:00\r\n"
              "FILE \"talvoren-english (Track 02).bin\" BINARY\r\n  TRACK 02 AUDIO\r\n"
              "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n");
    const auto data = read_file(draft / "talvoren-english (Track 01).bin");
    ASSERT_EQ(data.size(), (23 + kPostgap) * kRaw);
    // Sector 0 is 00:02:00, the English track's last 00:02:22, the postgap's first 00:02:23.
    for (const std::uint32_t i : {0u, 22u, 23u}) {
        const auto s = sector_of(data, i);
        const auto address = header_address(i);
        EXPECT_TRUE(std::equal(address.begin(), address.end(), s.begin() + 12)) << i;
        EXPECT_TRUE(check_sector(s, i, SectorMode::Mode1).whole()) << i;
    }
    EXPECT_EQ(header_address(22), (std::array<std::uint8_t, 3>{0x00, 0x02, 0x22}));
    // Sector 0's user data, after 16 bytes of sync, address and mode, is the first 2048 bytes of
    // the English track.
    EXPECT_TRUE(std::equal(data.begin() + 16, data.begin() + 2064, made.english.begin()));
    EXPECT_EQ(read_file(draft / "talvoren-english (Track 02).bin"), made.audio3);
    const DiscProof proof = prove_english_disc(opened.source(), draft.string());
    EXPECT_TRUE(proof.whole) << proof.failure;
}

// More than a piece of English sectors, so pieces meet inside the track and threads share them.
TEST(DiscWriter, AnEnglishTrackOfSeveralPiecesIsAddressedOnAcrossThem) {
    test::TempDir dir;
    // One full piece and a short one of 37 sectors, so the end of the track does not fall on the
    // end of a piece.
    const std::size_t sectors = kPieceSectors + 37;
    const MadeDump made = make_dump(dir.path(), Layout::OneBin, false, sectors);
    const OpenedDump opened(made);
    const fs::path draft = make_draft_folder(dir.path());
    const DiscWriting writing = write_english_disc(opened.source(), draft.string());
    ASSERT_TRUE(writing.disc) << writing.error;
    EXPECT_EQ(writing.disc->sectors, 10 + kPregap + sectors + kPostgap + 160);
    const auto bin = read_file(draft / "talvoren-english.bin");
    // The sectors where an address or the user data could slip: the first, the two on either side
    // of the seam, and the last of the short piece. File sector 235 + i is also the disc sector,
    // as this BIN starts with the disc.
    for (const std::size_t i : {std::size_t{0}, kPieceSectors - 1, kPieceSectors, sectors - 1}) {
        const auto s = sector_of(bin, 10 + kPregap + i);
        EXPECT_TRUE(check_sector(s, kDataStart + static_cast<std::uint32_t>(i), SectorMode::Mode1)
                        .whole()) << i;
        EXPECT_TRUE(std::equal(s.begin() + 16, s.begin() + 2064,
                               made.english.begin() + static_cast<std::ptrdiff_t>(i * 2048)));
    }
    // The audio starts right behind the postgap, so a piece that came out too long or too short
    // would shift it.
    EXPECT_EQ(sectors_of(bin, 10 + kPregap + sectors + kPostgap, 160), made.audio3);
    const DiscProof proof = prove_english_disc(opened.source(), draft.string());
    EXPECT_TRUE(proof.whole) << proof.failure;
}

// --- What is refused, and leaves nothing behind

void set_byte(const fs::path& path, std::size_t at, std::uint8_t value) {
    auto bytes = read_file(path);
    ASSERT_LT(at, bytes.size());
    bytes[at] = value;
    write_file(path, bytes);
}

// A dump or a source the writer must turn down, and its exact words. The cases change one thing
// each: a byte of the dump, the count of original sectors, or the size of the English track.
struct Refusal {
    const char* name;
    bool mode2;
    std::size_t dump_byte;  // of track 2's file, set to value first (0: none)
    std::uint8_t value;
    std::uint64_t original;
    std::uint64_t english_short;  // bytes taken off the English track's size
    std::string error;
};

// File sector 255 is 10 past the postgap's first, 245, and its byte 100 is user data that was
// zero. Sector 230 is the original's sector 5, whose submode at byte 18 gets the form 2 bit: 0x08
// becomes 0x28. From INDEX 01 there are 20 + 150 = 170 sectors, so 171 is one too many. 23 * 2048
// - 1 is 47103.
const Refusal kRefusals[] = {
    // Postgap sector 10 of the dump (file sector 255, disc sector 265), its user data changed.
    {"a damaged postgap sector", false, 255 * kRaw + 100, 0x5A, kOriginalSectors, 0,
     "the dump's \"Stand In (Track 2).bin\", sector 255 (disc sector 265, address 00:05:40): "
     "its EDC is wrong, and a new address would hide it"},
    {"a MODE2 form 2 sector among the original's", true, 230 * kRaw + 18, 0x28, kOriginalSectors,
     0,
     "the dump's \"Stand In (Track 2).bin\", sector 230, is MODE2 form 2: a 2048-byte sector of "
     "the English track cannot take its place"},
    {"more original sectors than the track holds", false, 0, 0, 171, 0,
     "the dump's data track holds 170 sectors from its INDEX 01: 171 cannot have held the "
     "original"},
    {"no original sectors", false, 0, 0, 0, 0,
     "the dump's data track holds 170 sectors from its INDEX 01: 0 cannot have held the original"},
    {"an English track of part of a sector", false, 0, 0, kOriginalSectors, 1,
     "the English track is 47103 bytes: not a whole number of 2048-byte sectors, one at least"},
};

TEST(DiscWriter, WhatCannotBeWrittenIsRefusedWithWhereAndWhyAndLeavesNothing) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.name);
        test::TempDir dir;
        const MadeDump made = make_dump(dir.path(), Layout::PerTrack, r.mode2);
        // Done before the dump is opened, so the change is there when its tracks are read. `made`
        // keeps the unchanged bytes in memory.
        if (r.dump_byte != 0) set_byte(dir.path() / "Stand In (Track 2).bin", r.dump_byte, r.value);
        const OpenedDump opened(made);
        const fs::path draft = make_draft_folder(dir.path());
        EnglishDiscSource source = opened.source(r.original);
        // Only the size given to the writer is made shorter; the English file itself stays whole.
        source.english_bytes -= r.english_short;
        const DiscWriting writing = write_english_disc(source, draft.string());
        EXPECT_FALSE(writing.disc);
        // A refusal is no failure of the system, so the code stays at success and the reason is in
        // the text. Whether there is a disc, not the code, tells if the writing worked.
        EXPECT_EQ(writing.code, kErrorSuccess);
        EXPECT_EQ(writing.error, r.error);
        // The folder itself was made by the test and stays; it is the files in it that must be
        // gone.
        EXPECT_TRUE(fs::is_empty(draft));
        // With the same source and an empty folder, the proof must not come out whole either.
        EXPECT_EQ(prove_english_disc(source, draft.string()).whole, false);
    }
}

// A seam whose reads of one file, or every write, fail.
class FailingPlatform : public DelegatingPlatform {
public:
    // At kNoHandle no read of an open file fails, so a test may ask for failing writes alone.
    Handle failing_read = kNoHandle;
    bool failing_writes = false;

    WinError read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> bytes,
                     std::size_t& read) override {
        if (file == failing_read) return kErrorReadFault;
        return DelegatingPlatform::read_at(file, offset, bytes, read);
    }
    WinError write_file(Handle file, std::span<const std::uint8_t> bytes) override {
        // Fails ahead of the real write, so no bytes reach the file.
        if (failing_writes) return kErrorDiskFull;
        return DelegatingPlatform::write_file(file, bytes);
    }
};

TEST(DiscWriter, AFailedReadOrWriteComesBackAsItsCodeAndTheFilesMadeAreRemoved) {
    for (const bool reads : {true, false}) {
        SCOPED_TRACE(reads ? "a read of the English track" : "a write");
        test::TempDir dir;
        const MadeDump made = make_dump(dir.path(), Layout::PerTrack, false);
        const OpenedDump opened(made);
        const fs::path draft = make_draft_folder(dir.path());
        FailingPlatform failing;
        // The handle is the one the writer will read from, so reads of the dump's own files still
        // work and the failure is the English track's.
        failing.failing_read = reads ? opened.source().english : kNoHandle;
        failing.failing_writes = !reads;
        DiscWriting writing;
        {
            // The override ends with this block, so the checks below and the closing of the
            // handles go through the real platform again. It stands after `failing` because it
            // routes calls to it.
            const PlatformOverride routed(failing);
            writing = write_english_disc(opened.source(), draft.string());
        }
        EXPECT_FALSE(writing.disc);
        const WinError code = reads ? kErrorReadFault : kErrorDiskFull;
        EXPECT_EQ(writing.code, code);
        // Track 1, the dump's whole, is copied by the system; track 2 is the first written.
        EXPECT_EQ(writing.error, reads ? "the English track cannot be read at sector 0: " +
                                             error_words(code)
                                       : "talvoren-english (Track 02).bin cannot be written: " +
                                             error_words(code));
        EXPECT_TRUE(fs::is_empty(draft));
    }
}

TEST(DiscWriter, CtrlCStopsTheWritingAndTakesBackWhatWasMade) {
    test::TempDir dir;
    const MadeDump made = make_dump(dir.path(), Layout::OneBin, false);
    const OpenedDump opened(made);
    const fs::path draft = make_draft_folder(dir.path());
    // It has to stand before the Ctrl-C is sent, as an interrupt nobody catches ends the test
    // program.
    const InterruptCatcher catcher;
    if (!test::send_ctrl_c()) GTEST_SKIP() << "no Ctrl-C can be sent here";
    // The interrupt is already there when the writing starts. It has to come back as the cancelled
    // code, with the file that was being made named, and not as a disc.
    const DiscWriting writing = write_english_disc(opened.source(), draft.string());
    EXPECT_FALSE(writing.disc);
    EXPECT_EQ(writing.code, kErrorCancelled);
    EXPECT_EQ(writing.error,
              "talvoren-english.bin was not finished: " + error_words(kErrorCancelled));
    EXPECT_TRUE(fs::is_empty(draft));
}

// --- The proof, failing on a disc changed after it was written

struct Tamper {
    const char* name;
    bool mode2;
    std::string file;
    std::size_t at;      // the byte changed (xor 0x01), or where a new sector goes
    bool new_sector;     // a whole sector made for disc sector `sector` with other user data
    std::uint32_t sector;
    std::size_t cut_to;  // the file's new size (0: not cut)
    std::string text_from, text_to;  // a change of the cue sheet's text
    std::string failure;
};

// These names come before the table because its entries build their expected texts from them while
// the table is being set up.
const std::string kData = "talvoren-english (Track 02).bin";
const std::string kAudio = "talvoren-english (Track 03).bin";
const std::string kSheet = "talvoren-english.cue";

const Tamper kTampers[] = {
    {"an English sector's byte", false, kData, 230 * kRaw + 100, false, 0, 0, "", "",
     kData + ", sector 230 (disc sector 240, address 00:05:15): its EDC is wrong"},
    {"an English sector put in another's place", false, kData, 230 * kRaw, true, 241, 0, "", "",
     kData + ", sector 230 (disc sector 240, address 00:05:15): its address is wrong"},
    {"an English sector whole with other user data", false, kData, 230 * kRaw, true, 240, 0, "",
     "", kData + ", sector 230 (disc sector 240, address 00:05:15): its user data is not the "
     "English track's sector's"},
    {"a MODE2 sector whole with another subheader", true, kData, 230 * kRaw, true, 240, 0, "", "",
     kData + ", sector 230 (disc sector 240, address 00:05:15): its subheader is not the one the "
     "dump's sector gave"},
    {"a postgap sector's parity", false, kData, 258 * kRaw + 2100, false, 0, 0, "", "",
     kData + ", sector 258 (disc sector 268, address 00:05:43): its ECC is wrong"},
    {"a pregap byte", false, kData, 75 * kRaw + 20, false, 0, 0, "", "",
     kData + ", sector 75: byte 176420 differs from byte 176420 of the dump's \"Stand In "
     "(Track 2).bin\""},
    {"an audio byte", false, kAudio, 5000, false, 0, 0, "", "",
     kAudio + ", sector 2: byte 5000 differs from byte 5000 of the dump's \"Stand In (Track "
     "3).bin\""},
    {"an audio file cut short", false, kAudio, 0, false, 0, 159 * kRaw, "", "",
     kAudio + " is 373968 bytes; the writer meant 376320"},
    {"an INDEX of the cue sheet", false, kSheet, 0, false, 0, 0, "INDEX 01 00:02:00",
     "INDEX 01 00:02:01",
     kSheet + " line 10: track 03 starts in its file at sector 151; the writer meant 150"},
    {"a REM of the cue sheet", false, kSheet, 0, false, 0, 0, "a stand-in", "another",
     kSheet + " line 1: \"REM another dump\"; the writer wrote \"REM a stand-in dump\""},
};

void tamper(const fs::path& draft, const Tamper& t) {
    const fs::path path = draft / t.file;
    auto bytes = read_file(path);
    // Text is tried first, then a cut, then a new sector. The words to be replaced must occur in
    // the sheet, and the first place found is the one changed.
    if (!t.text_from.empty()) {
        std::string text(bytes.begin(), bytes.end());
        text.replace(text.find(t.text_from), t.text_from.size(), t.text_to);
        bytes.assign(text.begin(), text.end());
    } else if (t.cut_to != 0) {
        bytes.resize(t.cut_to);
    } else if (t.new_sector) {
        // MODE2: the English user data kept, so only the subheader is other.
        std::vector<std::uint8_t> user(2048, 0x33);
        // Byte 24 is where the user data starts in a MODE2 sector: 12 of sync, 4 of header and 8
        // for the two copies of the subheader.
        if (t.mode2) user.assign(bytes.begin() + static_cast<std::ptrdiff_t>(t.at + 24),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(t.at + 24 + 2048));
        // File number 2, where the dump's sector has 1; the other three bytes are the same as
        // sector 5's.
        const std::array<std::uint8_t, 4> other{0x02, 0x00, 0x08, 0x00};
        const auto out = std::span(bytes).subspan(t.at, kRaw);
        // Encoded afresh, the sector has a right EDC and ECC for its contents. Only a comparison
        // with the address, user data or subheader that belongs there can find it out, which is
        // what these cases are for.
        ASSERT_EQ(t.mode2 ? encode_mode2_form1(t.sector, other, user, out)
                          : encode_mode1(t.sector, user, out),
                  EncodeStatus::Written);
    } else {
        // Flipping one bit changes the byte whatever its value was, which setting it to a fixed
        // value might not.
        bytes[t.at] ^= 0x01;
    }
    write_file(path, bytes);
}

TEST(DiscProof, ADiscChangedAfterItWasWrittenFailsNamingThePlaceAndWhy) {
    for (const Tamper& t : kTampers) {
        SCOPED_TRACE(t.name);
        test::TempDir dir;
        const MadeDump made = make_dump(dir.path(), Layout::PerTrack, t.mode2);
        const OpenedDump opened(made);
        const fs::path draft = make_draft_folder(dir.path());
        ASSERT_TRUE(write_english_disc(opened.source(), draft.string()).disc);
        // The disc passes before the change, so the failure below comes from the change and not
        // from the writing.
        ASSERT_TRUE(prove_english_disc(opened.source(), draft.string()).whole);
        tamper(draft, t);
        const DiscProof proof = prove_english_disc(opened.source(), draft.string());
        EXPECT_FALSE(proof.whole);
        // The whole text is compared, so a failure found at another place, or for another reason,
        // does not pass for the right one.
        EXPECT_EQ(proof.failure, t.failure);
    }
}

#if !defined(_WIN32)
// Outside readers of the result, where they are installed: what a burner or a player's reader
// makes of it, run from the folder of the sheet (cdrdao finds a sheet's files from the folder it
// runs in, not the sheet's).
// The same disc positions whether track 3 has a file of its own or shares the data track's.
TEST(DiscWriterTools, CdrdaoReadsTheTrackPerFileResult) {
    // Checked first, before any disc is made: where the tool is not installed the test is skipped,
    // not failed.
    if (const std::string why = test::tool_missing("cdrdao"); !why.empty()) GTEST_SKIP() << why;
    for (const Layout layout : {Layout::PerTrack, Layout::Mixed}) {
        SCOPED_TRACE(layout == Layout::PerTrack ? "a BIN a track" : "tracks 2 and 3 in one BIN");
        test::TempDir dir;
        const MadeDump made = make_dump(dir.path(), layout, false);
        const OpenedDump opened(made);
        const fs::path draft = make_draft_folder(dir.path());
        ASSERT_TRUE(write_english_disc(opened.source(), draft.string()).disc);
        // Run in the folder of the draft, with the sheet by its bare name. The output is kept and
        // shown if the tool ends with an error.
        const test::ToolRun run = test::run_tool(draft, "cdrdao show-toc talvoren-english.cue");
        EXPECT_EQ(run.exit_code, 0) << run.output;
        // Track 2 from its INDEX 01 at 235 to track 3's INDEX 00, 3 sectors on: 408; track 3
        // at 558, to the disc's end at 568.
        test::expect_lines(run.output, {"Mode MODE1_RAW:", "PREGAP 00:03:00(   225)",
                                        "START  00:03:10(   235)", "END    00:05:33(   408)",
                                        "PREGAP 00:02:00(   150)", "START  00:07:33(   558)",
                                        "END    00:07:43(   568)"});
    }
}

TEST(DiscWriterTools, CdInfoReadsTheOneBinResult) {
    test::TempDir dir;
    const MadeDump made = make_dump(dir.path(), Layout::OneBin, false);
    const OpenedDump opened(made);
    const fs::path draft = make_draft_folder(dir.path());
    ASSERT_TRUE(write_english_disc(opened.source(), draft.string()).disc);
    if (const std::string why = test::tool_missing("cd-info"); !why.empty()) GTEST_SKIP() << why;
    const test::ToolRun run =
        test::run_tool(draft, "cd-info --no-device-info --cue-file talvoren-english.cue");
    // In its times track 2 is 235 + 150 = 385 frames, 00:05:10, and track 3 is 558 + 150 = 708,
    // 00:09:33. The end at 568 shows that the tool counts the sectors of the BIN as the writer
    // did.
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // Its times count the lead-in's 150 sectors, its LSNs do not.
    test::expect_lines(run.output, {"  1: 00:02:00  000000 audio", "  2: 00:05:10  000235 data",
                              "  3: 00:09:33  000558 audio", "170: 00:09:43  000568 leadout"});
}
#endif

}  // namespace
}  // namespace talv
