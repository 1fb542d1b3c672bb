// One check of a folder with the usual mistakes planted at once: every one is reported with its
// file, line and (for a character) its column and hints, and the summary counts them.
#include <gtest/gtest.h>

#include <string>

#include "check_fixture.h"
#include "edition/check/check_report.h"
#include "edition/command_line.h"

namespace talv {
namespace {

using test::CheckDisc;
using test::kBom;

// A dialogue script of `messages` messages of one line each, line k of the file given.
std::string dialogue(int messages, const std::string& first_line = "{Fine.} 30") {
    std::string text = "{Mira} 0 0 20 1\n" + first_line + "\n0\n";
    for (int i = 1; i < messages; ++i) text += "{Oda} 1 1 20 0\n{Fine.} 30\n0\n";
    return text;
}

std::string weapons(const std::string& first) {
    std::string text = "{" + first + "}\n";
    for (int i = 1; i < 40; ++i) text += "{Gun}\n";
    return text;
}

std::string slideshow(int messages) {
    std::string text;
    for (int i = 0; i < messages; ++i) text += "1 {N} 0\n";
    return text;
}

struct Planted {
    const char* file;
    std::string content;  // the whole file
    std::string report;   // what the check prints for it, its file line included
};

// clang-format off
const Planted aPlanted[] = {
    // Two errors in one script: a delay out of range (the message reads on), then a header
    // one number short (the check goes on at the next message, so all 5 are counted).
    {"text/script_s1.txt",
     kBom + std::string("{Mira} 0 0 20 1\n{Fine.} 99\n0\n{Oda} 1 1 20\n{Fine.} 30\n0\n") + "{Oda} 1 1 20 0\n{Fine.} 30\n0\n" +
         "{Oda} 1 1 20 0\n{Fine.} 30\n0\n{Oda} 1 1 20 0\n{Fine.} 30\n0\n",
     "EOL delay (1-63) invalid number at line 2 in file \"text/script_s1.txt\"!\nAborting!\n"
     "Expected a number (next message to display) at line 5 in file \"text/script_s1.txt\"!\nAborting!\n"
     "  -> 2 errors in text/script_s1.txt\n"
     "  hint: an error can bring on the ones after it in its file: fix the first, then check again.\n"},
    // A long line: a warning, the line stored whole.
    {"text/script_s2.txt",
     kBom + dialogue(10, "{This line is longer than its box.} 30"),
     "Message string too long (max 32) at line line 2 in file \"text/script_s2.txt\"!\nAborting!\n"
     "33 long \"This line is longer than its box.\"\n"
     "  -> warning in text/script_s2.txt\n"},
    // No byte-order mark; the rest of the file is read as if it had one, and is fine.
    {"text/script_s3.txt",
     dialogue(13),
     "Script file \"text/script_s3.txt\" does not appear to be saved in UTF-8 format!\nAborting!\n"
     "  hint: a script must begin with the UTF-8 byte-order mark, the three bytes EF BB BF; this file begins with 7B 4D 69.\n"
     "  hint: save it again as \"UTF-8 with BOM\" (Notepad: Save As, Encoding) or \"UTF-8-BOM\" (Notepad++: Encoding menu).\n"
     "  -> error in text/script_s3.txt\n"},
    // A tab between a text and its delay.
    {"text/script_s4.txt",
     kBom + dialogue(9, "{Fine.}\t30"),
     "Unexpected character '\t' at line 2 in script file \"text/script_s4.txt\"!\nAborting!\n"
     "  hint: column 8 holds a tab (U+0009): use spaces (outside braces a tab is an error).\n"
     "  -> error in text/script_s4.txt\n"},
    // A NUL byte before a delay: the message is printed whole, the byte named in the hint.
    {"text/script_s5.txt",
     kBom + dialogue(8, std::string("{Fine.} \0 30", 12)),
     std::string("Unexpected character '") + '\0' + "' at line 2 in script file \"text/script_s5.txt\"!\nAborting!\n" +
     "  hint: column 9 holds a NUL byte (U+0000), which editors may not show: delete it.\n"
     "  -> error in text/script_s5.txt\n"},
    // An em dash in a weapon description.
    {"text/weapon-strings-anime.txt",
     kBom + weapons("Gun \xE2\x80\x94 big"),
     "Found Shift-JIS instead of ASCII at line 1 in file \"text/weapon-strings-anime.txt\"!\nAborting!\n"
     "  hint: column 6 holds '\xE2\x80\x94' (U+2014, em dash): write '--' instead.\n"
     "  -> error in text/weapon-strings-anime.txt\n"},
    // A number among the credits lines.
    {"text/credits.txt",
     kBom + std::string("{THE END}\n{}\n7\n{Thanks}\n"),
     "Expected a string (credits text) at line 3 in file \"text/credits.txt\"!\nAborting!\n"
     "  -> error in text/credits.txt\n"},
    // intro_s0.txt grew; the ten together hold one message too many, which intro_s9.txt meets.
    {"text/intro_s0.txt", kBom + slideshow(2031 - 9 * 2 + 2), ""},
    {"text/intro_s9.txt",
     kBom + slideshow(2),
     "Too many SlideShow messages (2031 max) at line 1 in file \"text/intro_s9.txt\"!\nAborting!\n"
     "  hint: the ten slide shows share 2031 messages and 122880 bytes of message data; the file named is the one that found them used up.\n"
     "  hint:   text/intro_s0.txt: 2015 messages, 10075 bytes\n"
     "  hint:   text/intro_s1.txt: 2 messages, 10 bytes\n"
     "  hint:   text/intro_s2.txt: 2 messages, 10 bytes\n"
     "  hint:   text/intro_s3.txt: 2 messages, 10 bytes\n"
     "  hint:   text/intro_s4.txt: 2 messages, 10 bytes\n"
     "  hint:   text/intro_s5.txt: 2 messages, 10 bytes\n"
     "  hint:   text/intro_s6.txt: 2 messages, 10 bytes\n"
     "  hint:   text/intro_s7.txt: 2 messages, 10 bytes\n"
     "  hint:   text/intro_s8.txt: 2 messages, 10 bytes\n"
     "  hint:   text/intro_s9.txt: 2 messages, 10 bytes\n"
     "  -> error in text/intro_s9.txt\n"},
};
// clang-format on

TEST(PlantedMistakes, OneCheckReportsEveryOneWithItsFileLineColumnAndHints) {
    const CheckDisc disc;
    for (int k = 1; k < 9; ++k) {
        test::write_file(disc.input("text/intro_s" + std::to_string(k) + ".txt"), kBom + slideshow(2));
    }
    std::string expected;
    for (const Planted& planted : aPlanted) {
        test::write_file(disc.input(planted.file), planted.content);
        expected += planted.report;
    }
    const test::CheckRun run = disc.check(1);
    // 7 files with errors: script_s1 (2 errors), script_s3, script_s4, script_s5, the anime
    // list, the credits, intro_s9; script_s2 has the one warning.
    EXPECT_EQ(run.output, expected + test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 7, 8, 1));
    EXPECT_EQ(run.result.files_with_errors, 7);
    EXPECT_EQ(run.result.errors, 8);
    EXPECT_EQ(run.result.warnings, 1);
    EXPECT_TRUE(disc.tracks_unchanged());

    // The build stops at the first it meets (the front end's weapon list), and says nothing more.
    const test::RunResult patch = disc.patch();
    EXPECT_EQ(patch.exit_code, -1);
    EXPECT_NE(patch.output.find("Found Shift-JIS instead of ASCII at line 1 in file "
                                "\"text/weapon-strings-anime.txt\"!\nAborting!\n"),
              std::string::npos) << patch.output;
    EXPECT_EQ(patch.output.find("hint:"), std::string::npos) << patch.output;
    EXPECT_EQ(patch.output.find("script_s"), std::string::npos) << patch.output;
}

TEST(PlantedMistakes, AFileWithMoreErrorsThanTheCapShowsTheFirstAndCountsTheRest) {
    const CheckDisc disc;
    // 25 lines of credits, each with a number after it: 25 errors.
    std::string credits = kBom;
    for (int i = 0; i < 25; ++i) credits += "{Line} 1\n";
    test::write_file(disc.input("text/credits.txt"), credits);
    const test::CheckRun run = disc.check(1);
    std::string expected;
    for (int line = 1; line <= kShownPerFile; ++line) {
        expected += "Expected a string (credits text) at line " + std::to_string(line) +
                    " in file \"text/credits.txt\"!\nAborting!\n";
    }
    expected += "  ... and 5 more in text/credits.txt (the first 20 are shown).\n"
                "  -> 25 errors in text/credits.txt\n"
                "  hint: an error can bring on the ones after it in its file: fix the first, then check again.\n";
    EXPECT_EQ(run.output, expected + test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 1, 25));
}

TEST(PlantedMistakes, AHeaderNumberTheBuildWouldCutToItsByteIsAWarning) {
    const CheckDisc disc;
    test::write_file(disc.input("text/script_s1.txt"),
                     kBom + std::string("{Mira} 300 0 20 1\n{Fine.} 30\n0\n") +
                         "{Oda} 1 1 20 0\n0\n{Oda} 1 1 20 0\n0\n{Oda} 1 1 20 0\n0\n{Oda} 1 1 20 0\n0\n");
    const test::CheckRun run = disc.check(1);
    EXPECT_EQ(run.output,
              "Number too large (face icon 300 is stored as 44) at line 1 in file \"text/script_s1.txt\"!\n"
              "  hint: the field is one byte (0 to 255): the build keeps the number's low 8 bits without a word.\n"
              "  -> warning in text/script_s1.txt\n" +
                  test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 0, 0, 1));
    EXPECT_EQ(run.result.files_with_errors, 0);
}

// Where each format lets the check go on: a bad value in place, a broken message at the next
// message, a broken line or entry at the next one.
// clang-format off
const Planted aGoingOn[] = {
    {"text/intro_s3.txt",  // two delays out of range: both read in place
     kBom + std::string("0 {N} 0\n5 {N} {x} 0 0\n"),
     "Pre-Message Delay out of range (1..255) at line 1 in file \"text/intro_s3.txt\"!\nAborting!\n"
     "EOL delay out of range (1..255) at line 2 in file \"text/intro_s3.txt\"!\nAborting!\n"
     "  -> 2 errors in text/intro_s3.txt\n"},
    {"text/intro_s4.txt",  // a message without its 0: the check goes on at the next message's line
     kBom + std::string("1 {N} 7\n2 {M} {ok} 5 0\n3 {P} 2 0\n"),
     "Expected '1' or '0' to end message at line 1 in file \"text/intro_s4.txt\"!\nAborting!\n"
     "Expected '1' or '0' to end message at line 3 in file \"text/intro_s4.txt\"!\nAborting!\n"
     "  -> 2 errors in text/intro_s4.txt\n"},
    {"text/weapon-strings-kelmorvin.txt",  // a description too long, a number: the next entry
     kBom + std::string("{A description too long}\n9\n") + weapons("Gun").substr(6),
     "Weapon description too long (18 char max) at line 1 in file \"text/weapon-strings-kelmorvin.txt\"!\nAborting!\n"
     "Expected a string (weapon description) at line 2 in file \"text/weapon-strings-kelmorvin.txt\"!\nAborting!\n"
     "  -> 2 errors in text/weapon-strings-kelmorvin.txt\n"},
    {"text/script_a1.txt",  // a text left open: its message is passed over, the other 6 counted
     kBom + std::string("{Mira} 0 0 20 1\n{Open 30\n0\n") + dialogue(6).substr(std::string("{Mira} 0 0 20 1\n{Fine.} 30\n0\n").size()) +
         "{Oda} 1 1 20 0\n{Fine.} 30\n0\n",
     "String not terminated at line 2 in script file text/script_a1.txt ... aborting!\n"
     "  -> error in text/script_a1.txt\n"},
    {"text/credits.txt",  // a line left open, a line too long: the next line
     kBom + std::string("{Open\n{") + std::string(41, 'c') + "}\n{Fine}\n",
     "String not terminated at line 1 in script file text/credits.txt ... aborting!\n"
     "Credits text line too long (40 char max) at line 2 in file \"text/credits.txt\"!\nAborting!\n"
     "  -> 2 errors in text/credits.txt\n"},
};
// clang-format on

TEST(PlantedMistakes, EachFormatGoesOnWhereItCan) {
    const CheckDisc disc;
    std::string expected;
    for (const Planted& planted : aGoingOn) {
        test::write_file(disc.input(planted.file), planted.content);
    }
    // Reported in the order the check reads the files: dialogue, weapons, credits, slide shows.
    for (const int k : {3, 2, 4, 0, 1}) expected += aGoingOn[k].report;
    const std::string cascade =
        "  hint: an error can bring on the ones after it in its file: fix the first, then check again.\n";
    expected.insert(expected.find("  -> 2 errors in text/weapon") + std::string("  -> 2 errors in text/weapon-strings-kelmorvin.txt\n").size(), cascade);
    const test::CheckRun run = disc.check(1);
    EXPECT_EQ(run.output, expected + test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 5, 9));
}

TEST(PlantedMistakes, ABuildStopsAtStepTwoWithTheSameCountsAndACheckExitsWithTheirCode) {
    const CheckDisc disc;
    test::write_file(disc.input("text/credits.txt"), kBom + std::string("1\n2\n{Fine}\n"));
    test::write_file(disc.input("text/script_s2.txt"), kBom + dialogue(10, "{This line is longer than its box.} 30"));
    const std::string summary = test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 1, 2, 1);
    const test::ScopedCurrentDir cwd(disc.paths.work);
    const test::RunResult build = test::run_main(edition_main, {"talv-edition"});
    EXPECT_EQ(build.exit_code, -1);
    EXPECT_NE(build.output.find(summary + "\nEnglish edition NOT built: step 2 (the input check) stopped: 1 of " +
                                std::to_string(test::kFixedInputs + test::kMixFilesOfMode[1]) +
                                " input files has 2 errors (nothing was written).\n"),
              std::string::npos) << build.output;
    EXPECT_TRUE(disc.tracks_unchanged());

    const test::RunResult check = test::run_main(edition_main, {"talv-edition", "-check"});
    EXPECT_EQ(check.exit_code, -1);
    EXPECT_NE(check.output.find(summary), std::string::npos) << check.output;

    // Warnings alone pass, in a check and in a build's step 2.
    test::write_file(disc.input("text/credits.txt"), kBom + std::string("{Fine}\n"));
    const test::RunResult clean = test::run_main(edition_main, {"talv-edition", "-check"});
    EXPECT_EQ(clean.exit_code, 0) << clean.output;
    EXPECT_NE(clean.output.find(test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 0, 0, 1)),
              std::string::npos) << clean.output;
}

}  // namespace
}  // namespace talv
