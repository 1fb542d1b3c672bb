/*
 * Drives the patch program's command line twice: through its entry point, comparing the exit code
 * and the whole output, and through the option reader alone, comparing the stored values. Accepted
 * words are recognised by the run getting as far as the missing original track, while help and bad
 * words end at the usage text. The fixture supplies the folders that make this outcome certain, so
 * the expected strings have to match the program's text to the last character.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "patch/driver/command_line.h"
#include "patch/patch_run.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

using test::run_main;

const std::string kBanner = "Talvoren English Patch v1.0.0 Aug  7 2015\n\n";
const std::string kUsage =
    "Use \"-ham\"   to display all dialog messages.\n"
    "Use \"-hrm\"   to keep repeating message 0 or all.\n"
    "Use \"-dbc4\"  to delay 4 (not 3) between glyphs.\n"
    "Use \"-alt1\"  to use alternative Weapon Power icons.\n"
    "Use \"-alt2\"  to use alternative Weapon Power icons.\n"
    "Use \"-alt3\"  to use alternative Weapon Power icons.\n"
    "Use \"-alt4\"  to use alternative Weapon Power icons.\n"
    "Use \"-wpn1\"  to have Weapon Menu say WEAPON.\n"
    "Use \"-wpn2\"  to have Weapon Menu say SPECIAL WEAPON.\n"
    "Use \"-wpn3\"  to have Weapon Menu say SUB WEAPON (centered).\n"
    "Use \"-wpn4\"  to have Weapon Menu say SUB-WEAPON (centered).\n"
    "Use \"-wpn5\"  to have Weapon Menu say ALT WEAPON (centered).\n"
    "Use \"-wpn6\"  to have Weapon Menu say EXTRA WEAPON (centered).\n"
    "Use \"-wpn7\"  to have Weapon Menu say WEAPON (centered).\n"
    "Use \"-t1234\" to set text color to U=1 V=2 Y=34 (in hex).\n";
const std::string kNoOriginal =
    "Unable to open original ISO track \"../english-cd/talvoren02.iso.original\" for "
    "reading!\nAborting!";

// Runs in an empty working folder beside an empty english-cd folder: past the options, the run
// stops at the missing original track.
class PatchCommandLine : public ::testing::Test {
protected:
    // Both folders must exist before the change of directory. The program looks for ../english-cd,
    // which from work resolves to the empty sibling folder.
    void SetUp() override {
        std::filesystem::create_directories(folder.path() / "english-cd");
        std::filesystem::create_directories(folder.path() / "work");
        cwd = std::make_unique<test::ScopedCurrentDir>(folder.path() / "work");
    }
    // Takes the words by value, so putting the program name in front leaves the case table
    // unchanged; the tests read c.args again afterwards.
    test::RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), "talv-patch");
        return run_main(patch_main, args);
    }
    test::TempDir folder;
    // Declared after folder, so it is destroyed before the folder it points into.
    std::unique_ptr<test::ScopedCurrentDir> cwd;
};

TEST_F(PatchCommandLine, HelpAndBadOptionsPrintUsageAndTouchNothing) {
    struct Case { std::vector<std::string> args; std::string after_banner; };
    // The first word that decides the outcome wins: -h hides the later -bogus, while -x is
    // reported before -h is reached. The -t rows hold a non-hex digit, five digits and three
    // digits, since exactly four hex digits are accepted.
    const Case cases[] = {
        {{"-h"}, kUsage},
        {{"--HELP"}, kUsage},
        {{"-ham", "-h", "-bogus"}, kUsage},
        {{"-t12g4"}, "Unknown option \"-t12g4\"!\n\n" + kUsage},
        {{"-t12345"}, "Unknown option \"-t12345\"!\n\n" + kUsage},
        {{"-t123"}, "Unknown option \"-t123\"!\n\n" + kUsage},
        {{"ham"}, "Unknown option \"ham\"!\n\n" + kUsage},
        {{"-alt5"}, "Unknown option \"-alt5\"!\n\n" + kUsage},
        {{"-x", "-h"}, "Unknown option \"-x\"!\n\n" + kUsage},
    };
    for (const Case& c : cases) {
        const auto result = run(c.args);
        EXPECT_EQ(result.exit_code, -1) << c.args[0];
        EXPECT_EQ(result.output, kBanner + c.after_banner);
    }
}

// The words as the command line reads them, into one value.
PatchOptions read_words(const std::vector<std::string>& args) {
    PatchOptions options;
    // Words are applied in order to one value, so a later word replaces what an earlier one of the
    // same group stored.
    for (const std::string& word : args) EXPECT_TRUE(read_patch_option(options, word)) << word;
    return options;
}

TEST_F(PatchCommandLine, OptionsStoreTheirValuesBeforeTheRun) {
    struct Case {
        std::vector<std::string> args;
        std::int32_t alt, wpn, colour;
        std::uint8_t ham, hrm, dbc4, unlock, armor;
    };
    // The alt and wpn numbers are stored one lower than typed: -ALT3 gives 2 and -wpn7 gives 6.
    // With no words the values are 1 and 5, the same as -alt2 and -wpn6 would store.
    const Case cases[] = {
        {{}, 1, 5, 0x19E2, 0, 0, 0, 0, 0},
        {{"-T19e2"}, 1, 5, 0x19E2, 0, 0, 0, 0, 0},
        {{"-t1234", "-tFfFf"}, 1, 5, 0xFFFF, 0, 0, 0, 0, 0},
        {{"-alt1"}, 0, 5, 0x19E2, 0, 0, 0, 0, 0},
        {{"-alt1", "-ALT3"}, 2, 5, 0x19E2, 0, 0, 0, 0, 0},
        {{"-wpn2", "-wpn7"}, 1, 6, 0x19E2, 0, 0, 0, 0, 0},
        {{"-wpn1", "-alt4", "-t0000"}, 3, 0, 0, 0, 0, 0, 0, 0},
        {{"-HAM", "-hrm", "-Dbc4", "-unlock", "-ARMOR"}, 1, 5, 0x19E2, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const auto result = run(c.args);
        EXPECT_EQ(result.exit_code, 2);  // the original track is not found
        EXPECT_EQ(result.output, kBanner + kNoOriginal);
        // The run shows only that the words were accepted, so they are read a second time to look
        // at the values.
        const PatchOptions options = read_words(c.args);
        EXPECT_EQ(options.nAltIcons, c.alt);
        EXPECT_EQ(options.nWeaponMenu, c.wpn);
        EXPECT_EQ(options.nTextColor, c.colour);
        EXPECT_EQ(options.bHam, c.ham);
        EXPECT_EQ(options.bHrm, c.hrm);
        EXPECT_EQ(options.bDbc4, c.dbc4);
        EXPECT_EQ(options.bUnlock, c.unlock);
        EXPECT_EQ(options.bArmor, c.armor);
    }
}

}  // namespace
}  // namespace talv
