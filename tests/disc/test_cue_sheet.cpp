// Cue sheets read into files, tracks and indexes: a table of good sheets in the forms dumps come
// in, and a table of bad ones, each with the line and the words it must be refused with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disc/cue_sheet.h"

namespace talv {
namespace {

// A parsed sheet in one line: for each track, its file, number and mode, then its PREGAP
// ("pre"), its indexes as number@frames and its POSTGAP ("post").
std::string track_summary(const CueSheet& sheet) {
    // The text is built up in the order the sheet holds its tracks, so a wrong order shows as a
    // mismatch just as a wrong number does. A sheet with no tracks gives an empty string.
    std::string text;
    for (const CueTrack& track : sheet.tracks) {
        // The separator goes in before a track once there is text already, so none leads or
        // trails: two tracks give "0:1 MODE2/2352 1@0; 0:2 AUDIO 0@4500 1@4650".
        if (!text.empty()) text += "; ";
        // The file is a position counted from 0, the track number is the one written in the sheet:
        // "1:2" is track 02 in the second FILE.
        text += std::to_string(track.file) + ":" + std::to_string(track.number) + " " +
                track_mode_text(track.mode);
        // A gap of 0 prints nothing, so a track with PREGAP 00:00:00 and one with no PREGAP read
        // the same here. The same holds for POSTGAP below.
        if (track.pregap != 0) text += " pre " + std::to_string(track.pregap);
        for (const CueIndex& index : track.indexes) {
            // Frames are 75 to the second, so 01:02:00 is (60 + 2) * 75 = 4650 and prints as
            // "1@4650".
            text += " " + std::to_string(index.number) + "@" + std::to_string(index.frames);
        }
        if (track.postgap != 0) text += " post " + std::to_string(track.postgap);
    }
    return text;
}

// One sheet that must parse, with what it must give. The text is written as a file would hold it,
// line ends and byte-order mark included, since those are part of what is tested.
struct GoodSheet {
    const char* name;
    std::string text;
    // The names in the order of their FILE lines and without their quotes; the file positions in
    // the track summary index this list.
    std::vector<std::string> files;
    std::string tracks;  // as track_summary gives them, worked out by hand
    // The data track's position in the sheet's tracks, counted from 0, not its track number: 1 in
    // the first sheet, where track 02 is the data track.
    std::uint32_t data_track;
};

// 00:03:00 is 225 frames, 00:02:00 150, 01:00:00 4500, 00:04:10 310.
const GoodSheet kGoodSheets[] = {
    {"a track per file, CR LF, names with spaces, every kept command",
     "REM GENRE Adventure\r\nREM COMMENT \"a lone quote\r\nCATALOG 0000000000000\r\nPERFORMER \"Someone\"\r\n"
     "TITLE \"Stand-in Disc\"\r\nCDTEXTFILE \"disc.cdt\"\r\n"
     "FILE \"Stand In (Track 1).bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    FLAGS DCP\r\n"
     "    ISRC XXXXX0000000\r\n    SONGWRITER \"Nobody\"\r\n    INDEX 01 00:00:00\r\n"
     "FILE \"Stand In (Track 2).bin\" BINARY\r\n  TRACK 02 MODE1/2352\r\n"
     "    INDEX 00 00:00:00\r\n    INDEX 01 00:03:00\r\n"
     "FILE \"Stand In (Track 3).bin\" BINARY\r\n  TRACK 03 AUDIO\r\n"
     "    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n",
     {"Stand In (Track 1).bin", "Stand In (Track 2).bin", "Stand In (Track 3).bin"},
     "0:1 AUDIO 1@0; 1:2 MODE1/2352 0@0 1@225; 2:3 AUDIO 0@0 1@150",
     1},
    {"keywords in any case, LF, tabs, unquoted names, one-digit numbers",
     "file disc.bin binary\n\ttrack 1 mode2/2352\n\tindex 1 00:00:00\n"
     "\tTrack 2 Audio\n\tIndex 0 01:00:00\n\tiNDEX 01 01:02:00\n",
     {"disc.bin"},
     "0:1 MODE2/2352 1@0; 0:2 AUDIO 0@4500 1@4650",
     0},
    {"a byte-order mark, blank lines, no line end at the end",
     "\xEF\xBB\xBF\r\nFILE \"d.bin\" BINARY\r\n\r\n  TRACK 01 MODE1/2352\r\n   \r\n  INDEX 01 00:00:00",
     {"d.bin"},
     "0:1 MODE1/2352 1@0",
     0},
    {"an unquoted name with spaces runs up to the type",
     "FILE My Game Disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n",
     {"My Game Disc.bin"},
     "0:1 MODE1/2352 1@0",
     0},
    {"one BIN for the disc: every index a time in it",
     "FILE \"whole.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    INDEX 00 00:04:10\n    INDEX 01 00:06:10\n"
     "  TRACK 03 AUDIO\n    INDEX 00 01:00:00\n    INDEX 01 01:02:00\n    INDEX 02 01:03:00\n",
     {"whole.bin"},
     "0:1 MODE1/2352 1@0; 0:2 AUDIO 0@310 1@460; 0:3 AUDIO 0@4500 1@4650 2@4725",
     0},
    {"an ISO beside audio BINs, with the gaps no file holds",
     "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
     "    POSTGAP 00:02:00\n"
     "FILE \"song.bin\" BINARY\n  TRACK 02 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n",
     {"data.iso", "song.bin"},
     "0:1 MODE1/2048 1@0 post 150; 1:2 AUDIO pre 150 1@0",
     0},
};

// Each sheet is checked three ways: its file names, its tracks as one summary line, and which
// track is the data track.
TEST(CueSheet, GoodSheetsGiveTheirFilesTracksAndIndexes) {
    for (const GoodSheet& good : kGoodSheets) {
        SCOPED_TRACE(good.name);
        const CueParse parsed = parse_cue_sheet(good.text);
        // An assertion rather than an expectation because the lines below dereference the sheet. A
        // failure here ends the test, so the sheets after it in the table are not tried.
        ASSERT_TRUE(parsed.sheet) << parsed.error.message();
        std::vector<std::string> names;
        for (const CueFile& file : parsed.sheet->files) names.push_back(file.name);
        EXPECT_EQ(names, good.files);
        EXPECT_EQ(track_summary(*parsed.sheet), good.tracks);
        // Turning a position into a number by adding 1 works because the sheets in the table
        // number their tracks from 01 without a gap. A sheet that starts at track 05 would need
        // its number stated in the table instead.
        EXPECT_EQ(parsed.sheet->tracks[parsed.sheet->data_track].number, good.data_track + 1);
    }
}

// The parser keeps the source lines beside the tracks, with the place of the one token in a FILE
// or INDEX line that may need replacing, so that a sheet can be given back with the rest of its
// bytes unchanged.
TEST(CueSheet, LinesAreKeptVerbatimWithWhatTheyNameAndWhere) {
    const CueParse parsed = parse_cue_sheet(
        "\xEF\xBB\xBFREM  two  spaces\r\nFILE \"a b.bin\" BINARY\r\n TRACK 01 MODE1/2352\r\n"
        "  INDEX 01 00:00:00\r\n");
    ASSERT_TRUE(parsed.sheet) << parsed.error.message();
    const CueSheet& sheet = *parsed.sheet;
    // The mark is reported by this flag and is not left in the first line's text, which starts at
    // REM below.
    EXPECT_TRUE(sheet.byte_order_mark);
    // Four line ends give four lines: the CR LF that closes the last one does not open an empty
    // fifth.
    ASSERT_EQ(sheet.lines.size(), 4u);
    // Both runs of two spaces survive and the CR LF is gone, so the text is the line's own bytes
    // without its end.
    EXPECT_EQ(sheet.lines[0].text, "REM  two  spaces");
    EXPECT_EQ(sheet.lines[0].kind, CueLine::Kind::Other);
    // The name with its quotes is bytes 5 to 13 of its line; the time bytes 11 to 18 of its own.
    EXPECT_EQ(sheet.lines[1].kind, CueLine::Kind::File);
    EXPECT_EQ(sheet.lines[1].token_at, 5u);
    // Seven bytes of a b.bin and its two quotes. Counting the quotes lets a replacement bring its
    // own.
    EXPECT_EQ(sheet.lines[1].token_size, 9u);
    EXPECT_EQ(sheet.lines[3].kind, CueLine::Kind::Index);
    // Positions count from the start of the line, indent included: 2 spaces, 6 bytes of "INDEX "
    // and 3 of "01 " put the time at 11.
    EXPECT_EQ(sheet.lines[3].token_at, 11u);
    EXPECT_EQ(sheet.lines[3].token_size, 8u);
    EXPECT_EQ(sheet.files[0].line, 2u);
    EXPECT_EQ(sheet.tracks[0].line, 3u);
    EXPECT_EQ(sheet.tracks[0].indexes[0].line, 4u);
}

// One sheet that must be refused, with its exact message. The text is a std::string so that it can
// hold a zero byte; such a case has to give its length, 21 for the TRACK line with its zero and
// line feed, or the literal would end at the zero.
struct BadSheet {
    std::string text;
    std::string message;  // the whole of it, line number first
};

// Lines that make a sheet whole around the bad one in each case.
const std::string kFile = "FILE \"d.bin\" BINARY\n";
const std::string kData = "TRACK 01 MODE1/2352\nINDEX 01 00:00:00\n";

const BadSheet kBadSheets[] = {
    {"FILE \"Song.wav\" WAVE\n",
     "line 1: \"Song.wav\" is a sound file (WAVE): the kit reads only BINARY files; convert them to BIN"},
    {kFile + kData + "FILE song.mp3 mp3\n",
     "line 4: \"song.mp3\" is a sound file (MP3): the kit reads only BINARY files; convert them to BIN"},
    {"FILE \"s.aif\" AIFF\n",
     "line 1: \"s.aif\" is a sound file (AIFF): the kit reads only BINARY files; convert them to BIN"},
    {"FILE \"s.bin\" MOTOROLA\n", "line 1: FILE type MOTOROLA: the kit reads only BINARY files"},
    {"FILE \"s.bin\"\n", "line 1: FILE takes a name and a type: FILE \"s.bin\""},
    {"FILE \"a\" \"b\" BINARY\n", "line 1: FILE takes a name and a type: FILE \"a\" \"b\" BINARY"},
    {"FILE \"\" BINARY\n", "line 1: FILE names no file: FILE \"\" BINARY"},
    {"FILE \"d.bin BINARY\n", "line 1: a quote opens a name and none closes it: FILE \"d.bin BINARY"},
    {kFile + kData + "  SESSION 2\n", "line 4: not a cue-sheet command: SESSION 2"},
    {kFile + "\"TRACK\" 01 AUDIO\n", "line 2: not a cue-sheet command: \"TRACK\" 01 AUDIO"},
    {kFile + std::string("TRACK 01 MODE1/2352\0\n", 21),
     "line 2: a control byte (0x00): this is a binary file, not a cue sheet"},
    {kFile + "TRACK 01\rMODE1/2352\n",
     "line 2: a control byte (0x0D): this is a binary file, not a cue sheet"},
    {"\x7F" "ELF\x01\x01\n", "line 1: a control byte (0x7F): this is a binary file, not a cue sheet"},
    {kFile + "TRACK 01 MODE1/2352\nINDEX 00 00:00:00\nINDEX 01 00:03:00\nINDEX 02 00:02:00\n",
     "line 5: INDEX 02 at 00:02:00 is not after 00:03:00: times must increase within a file"},
    {kFile + kData + "TRACK 02 AUDIO\nINDEX 01 00:00:00\n",
     "line 5: INDEX 01 at 00:00:00 is not after 00:00:00: times must increase within a file"},
    {kFile + "INDEX 01 00:00:00\n", "line 2: INDEX before any TRACK"},
    {kFile + kData + "FILE \"e.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:02:00\n",
     "line 6: the first INDEX of \"e.bin\" is at 00:02:00, not at its start: the sectors before "
     "it would belong to no track"},
    {"TRACK 01 MODE1/2352\n", "line 1: TRACK before any FILE"},
    {kFile + "TRACK 01 MODE1/2352\nINDEX 00 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
     "line 2: track 01 has no INDEX 01"},
    {kFile + kData + "TRACK 02 AUDIO\n", "line 4: track 02 has no INDEX 01"},
    {kFile + "TRACK 02 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:05:00\n",
     "line 4: track 02 after track 02: track numbers must increase"},
    {kFile + "TRACK 05 MODE1/2352\nINDEX 01 00:00:00\nTRACK 3 AUDIO\n",
     "line 4: track 03 after track 05: track numbers must increase"},
    {kFile + "TRACK 00 MODE1/2352\n", "line 2: track number \"00\" is not one from 01 to 99"},
    {kFile + "TRACK 100 MODE1/2352\n", "line 2: track number \"100\" is not one from 01 to 99"},
    {kFile + "TRACK 01 CDG\n",
     "line 2: track mode \"CDG\" is not one the kit reads (AUDIO, MODE1/2352, MODE2/2352 or "
     "MODE1/2048)"},
    {kFile + "TRACK 01 MODE1/2352 extra\n",
     "line 2: TRACK takes a number and a mode: TRACK 01 MODE1/2352 extra"},
    {kFile + "TRACK 01 MODE1/2352\nINDEX 01\n",
     "line 3: INDEX takes a number and a time: INDEX 01"},
    {kFile + "TRACK 01 MODE1/2352\nINDEX 01 00:60:00\n", "line 3: \"00:60:00\" is not a time mm:ss:ff"},
    {kFile + "TRACK 01 MODE1/2352\nINDEX x1 00:00:00\n",
     "line 3: index number \"x1\" is not one from 00 to 99"},
    {kFile + kData + "INDEX 01 00:01:00\n",
     "line 4: INDEX 01 after INDEX 01: index numbers must increase within a track"},
    {kFile + kData + "PREGAP 00:02:00\n", "line 4: PREGAP after its track's INDEX lines"},
    {kFile + "TRACK 01 MODE1/2352\nPREGAP 00:02:00\nPREGAP 00:01:00\n",
     "line 4: a second PREGAP for track 01"},
    {kFile + "TRACK 01 MODE1/2352\nPOSTGAP 00:02:00\n",
     "line 3: POSTGAP before its track's INDEX lines"},
    {kFile + kData + "POSTGAP 00:02:00\nINDEX 02 00:03:00\n",
     "line 5: INDEX after its track's POSTGAP"},
    {"PREGAP 00:02:00\n", "line 1: PREGAP before any TRACK"},
    {kFile + "TRACK 01 MODE1/2352\nPREGAP 2\n", "line 3: \"2\" is not a time mm:ss:ff"},
    {kFile + kData + "FILE \"e.bin\" BINARY\nFILE \"f.bin\" BINARY\n",
     "line 4: FILE \"e.bin\" holds no TRACK"},
    {kFile + kData + "FILE \"e.bin\" BINARY\n", "line 4: FILE \"e.bin\" holds no TRACK"},
    {kFile + "TRACK 01 MODE1/2048\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n",
     "line 4: a MODE1/2048 track shares its FILE with tracks of 2352-byte sectors"},
    {kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\n",
     "the cue sheet has no data track (MODE1/2352, MODE2/2352 or MODE1/2048)"},
    {kFile + kData + "TRACK 02 AUDIO\nINDEX 01 00:04:00\nTRACK 03 MODE2/2352\n",
     "line 6: track 03 is a second data track (track 01 is one): the kit reads a dump with one "
     "data track"},
    {"REM nothing here\r\n", "the cue sheet names no TRACK"},
    {"", "the cue sheet names no TRACK"},
};

TEST(CueSheet, BadSheetsAreRefusedWithTheLineAndWhatIsWrong) {
    for (const BadSheet& bad : kBadSheets) {
        SCOPED_TRACE(bad.text);
        const CueParse parsed = parse_cue_sheet(bad.text);
        // Nothing below needs a sheet, so an expectation is enough and the remaining cases still
        // run after a failure.
        EXPECT_FALSE(parsed.sheet);
        // The whole message is compared, so a change of wording in the parser has to be made in
        // the table too.
        EXPECT_EQ(parsed.error.message(), bad.message);
    }
}

// The limit is inclusive. The sheet is grown to exactly 1048576 bytes with lines that add no
// track, then by a single byte.
TEST(CueSheet, ASheetOfUpTo1MbIsReadAndOneByteMoreIsRefused) {
    std::string text = kFile + kData;
    // 4 bytes of "REM ", 59 of filler and 2 of line end. The two strings above take 58 bytes, so
    // 16131 such lines fit and bring the text to 1048573.
    const std::string filler = "REM " + std::string(59, 'x') + "\r\n";  // 65 bytes a line
    while (text.size() + filler.size() <= kCueSheetLimit) text += filler;
    // Spaces make up the 3 bytes that are left, too few for another REM line. They form a blank
    // last line, which the parser must accept.
    text += std::string(kCueSheetLimit - text.size(), ' ');
    // Guards the test itself: a text short of the limit would let the first parse pass without
    // testing the edge.
    ASSERT_EQ(text.size(), kCueSheetLimit);
    const CueParse whole = parse_cue_sheet(text);
    ASSERT_TRUE(whole.sheet) << whole.error.message();
    EXPECT_EQ(whole.sheet->tracks.size(), 1u);

    // Another space on a blank line changes nothing in what the sheet says, so its size is the one
    // reason left to refuse it.
    text += ' ';
    const CueParse over = parse_cue_sheet(text);
    EXPECT_FALSE(over.sheet);
    EXPECT_EQ(over.error.message(), "the cue sheet is 1048577 bytes: over 1 MB, which no cue sheet is");
}

// A cue time counts sectors, so the mode's sector size is what turns it into a place in the file:
// frame 150 is at byte 352800 with 2352-byte sectors and at 307200 with 2048-byte ones. This is
// why the table above refuses a MODE1/2048 track that shares its FILE with 2352-byte tracks.
TEST(CueSheet, ModesTellTheirSectorSizes) {
    EXPECT_EQ(bytes_per_sector(TrackMode::Audio), 2352u);
    EXPECT_EQ(bytes_per_sector(TrackMode::Mode1_2352), 2352u);
    EXPECT_EQ(bytes_per_sector(TrackMode::Mode2_2352), 2352u);
    EXPECT_EQ(bytes_per_sector(TrackMode::Mode1_2048), 2048u);
    EXPECT_FALSE(is_data(TrackMode::Audio));
    EXPECT_TRUE(is_data(TrackMode::Mode1_2048));
}

}  // namespace
}  // namespace talv
