// talv-patch over a stand-in disc: the passes' work, a failing check, a short hackable track,
// and a second run over the patched track.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/output.h"
#include "common/win_error.h"
#include "patch/driver/command_line.h"
#include "patch/driver/ipl_vectors.h"
#include "patch/driver/patch_passes.h"
#include "patch/driver/patch_plan.h"
#include "patch/driver/v810.h"
#include "patch/patch_run.h"
#include "patch/text/level_dialogue.h"
#include "tests/support/test_support.h"
#include "tools/standin/standin.h"

namespace talv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::read_file_range;

// The exact text a patcher run must print first, including the blank line that ends it.
constexpr char kBanner[] = "Talvoren English Patch v1.0.0 Aug  7 2015\n\n";

// Opening with both in and out keeps the file's content and length, so just the bytes at offset
// change; out alone would empty the track. The ASSERT leaves this helper but not the test that
// called it, which carries on with the failure recorded.
void overwrite(const std::filesystem::path& path, std::uint64_t offset, const Bytes& bytes) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

// A half-open range of ISO offsets: begin is inside, end is the first offset outside.
struct Range {
    std::uint64_t begin, end;
};

// The first offset where the two files differ outside the given ranges (and within the
// shorter file), or none.
std::optional<std::uint64_t> difference_outside(const std::filesystem::path& a,
                                                const std::filesystem::path& b,
                                                const std::vector<Range>& allowed) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(1 << 22), bb(1 << 22);
    std::uint64_t offset = 0;
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        // Both files are read in step in 4 MiB blocks, and the smaller count limits the
        // comparison. A short last read sets the stream's fail state, so the next read counts 0
        // bytes and ends the loop. A difference in length alone is therefore not reported.
        const std::size_t n = static_cast<std::size_t>(std::min(fa.gcount(), fb.gcount()));
        if (n == 0) return std::nullopt;
        // Equal blocks are dismissed in one call; the byte-by-byte walk and the search through the
        // ranges are paid for only where a block differs.
        if (std::memcmp(ba.data(), bb.data(), n) != 0) {
            for (std::size_t i = 0; i < n; ++i) {
                if (ba[i] == bb[i]) continue;
                const std::uint64_t at = offset + i;
                bool inside = false;
                for (const Range& r : allowed) inside = inside || (at >= r.begin && at < r.end);
                if (!inside) return at;
            }
        }
        offset += n;
    }
}

// The window a fixed-region pass maps, for the largest granularity either backend uses.
Range fixed_window(const PassSpec& pass) {
    // Rounds the start down to 64 KiB, then adds 64 KiB to the end to make up for what the
    // rounding took off. For a region at 0x9000 this gives 0 to 0x10000 + window, which covers
    // 0x9000 + window.
    const std::uint64_t a = pass.region_start - pass.region_start % 0x10000;
    return {a, a + 0x10000 + pass.window};
}

// The same rounding for one level section with a 1 MiB window. Section 0x1269A000 gives 0x12690000
// to 0x127A0000.
Range level_window(int row) {
    const std::uint64_t s = aLevel12x12FontCode[row].section;
    return {s - s % 0x10000, s - s % 0x10000 + 0x10000 + 0x100000};
}

// What the non-handler records of a pass's lists leave at each ISO offset, later records
// winning over earlier ones as they do in the track.
std::map<std::uint64_t, std::uint8_t> expected_list_bytes(const PassSpec& pass,
                                                          std::size_t list_count) {
    std::map<std::uint64_t, std::uint8_t> out;
    // A pass may fill fewer list slots than it has, so the first null slot ends the walk. Passing
    // a smaller list_count gives what a run leaves when it stops after that many lists.
    for (std::size_t l = 0; l < list_count && pass.lists[l] != nullptr; ++l) {
        for (const PatchRecord* r = pass.lists[l]; r->ram_offset != 0; ++r) {
            Bytes bytes;
            switch (r->kind()) {
            case kPatchByteString: bytes.assign(r->bytes, r->bytes + r->byte_count()); break;
            case kPatch2ByteLiteral:
                // The low byte goes first: a value of 0x1234 is expected as 34 12.
                bytes = {static_cast<std::uint8_t>(r->value), static_cast<std::uint8_t>(r->value >> 8)};
                break;
            // Two 0x9A00 halfwords, each stored low byte first, so this record covers four bytes
            // of the track.
            case kPatchNop2: bytes = {0x00, 0x9A, 0x00, 0x9A}; break;
            case kPatchJmp:
            case kPatchJal:
                bytes.resize(4);
                // Both instructions hold a distance relative to their own address, so the encoder
                // needs the record's site as well as the target.
                put_v810_word(bytes.data(), r->kind() == kPatchJmp
                                                ? v810_jr(r->value, r->ram_offset)
                                                : v810_jal(r->value, r->ram_offset));
                break;
            // The bytes of handler records are left out of the map, so expect_bytes says nothing
            // about those sites.
            default: continue;  // handlers do their own work
            }
            // Turns a RAM address into an ISO offset. For the front end at ISO 0x9000, RAM 0x10AB8
            // becomes 0x9000 + 0x10AB8 - 0x10000 = 0x9AB8.
            const std::uint64_t iso = pass.region_start + r->ram_offset - kRamBase;
            for (std::size_t i = 0; i < bytes.size(); ++i) out[iso + i] = bytes[i];
        }
    }
    return out;
}

// Compares the track one byte at a time with a map from expected_list_bytes and gives up after
// five wrong bytes, so that a region that was not patched at all does not flood the log.
void expect_bytes(const std::filesystem::path& track,
                  const std::map<std::uint64_t, std::uint8_t>& expected, const char* what) {
    int wrong = 0;
    for (const auto& [iso, byte] : expected) {
        const Bytes got = read_file_range(track, iso, 1);
        // An offset past the end of the track yields no byte and counts as wrong. It is reported
        // as -1, which std::hex prints as ffffffff.
        if (got.size() != 1 || got[0] != byte) {
            ADD_FAILURE() << what << std::hex << ": ISO 0x" << iso << " holds "
                          << (got.empty() ? -1 : int{got[0]}) << ", expected " << int{byte};
            if (++wrong == 5) return;
        }
    }
}

// The four bytes of a jump placed at address at. Row 0's hook, FF AB E8 6F, shows the layout:
// halfwords 0xABFF and 0x6FE8, upper one first, each low byte first, together holding a 26-bit
// distance of -0x9018.
Bytes jr_bytes(std::uint32_t target, std::uint32_t at) {
    Bytes bytes(4);
    put_v810_word(bytes.data(), v810_jr(target, at));
    return bytes;
}

// Reads a little-endian word; the caller must make sure that b holds at least at + 4 bytes.
std::uint32_t read_u32(const Bytes& b, std::size_t at) { return get_le32(b.data() + at); }

class PatchPasses : public ::testing::Test {
protected:
    // Carries the options into run_passes and the counters out of it. run does not use it, so
    // options set here have no effect there.
    PatchRun patch;

    // The disc is built anew for each test, which is why a test may damage the original track or
    // cut the hackable one without upsetting the others.
    void SetUp() override {
        paths = standin::build_standin_disc(dir.path());
    }

    // Runs talv-patch in the work folder with its output captured.
    test::RunResult run(const std::vector<std::string>& args = {}) {
        // The program opens its inputs by relative paths such as text/script_a3.txt, so the work
        // folder must be the current one during the run.
        test::ScopedCurrentDir cwd(paths.work);
        std::vector<std::string> argv = {"talv-patch"};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::run_main(patch_main, argv);
    }

    // Returns the passes' own result code. The text is copied out while the capture still exists,
    // and output is filled on failure too, so a test can check the message.
    std::int32_t run_passes(std::span<const PassSpec> passes, std::string& output) {
        test::ScopedCurrentDir cwd(paths.work);
        OutputCapture capture;
        const std::int32_t result = run_patch_passes(patch, passes);
        output = capture.text();
        return result;
    }

    // Pass 4's result in one level section.
    void expect_level_done(int row, bool done) {
        const Level12x12FontCode& font = aLevel12x12FontCode[row];
        // The ISO offset of the routine that pass 4 hooks: for row 0, 0x1269A000 + 0x14224 =
        // 0x126AE224.
        const std::uint64_t p = std::uint64_t{font.section} + font.print_speech;
        const Bytes hook = read_file_range(paths.hackable, p, 4);
        // A row that the pass did not reach must still hold the original's four bytes where the
        // hook would go; nothing else in the section is compared in this case.
        if (!done) {
            EXPECT_EQ(hook, read_file_range(paths.original, p, 4)) << "row " << row;
            return;
        }
        EXPECT_EQ(hook, jr_bytes(kVectorPrintSpeech, font.print_speech)) << "row " << row;
        // E3 41 is the value without the bDbc4 option, which changes it to E4 41, so this helper
        // fits runs with that option off.
        EXPECT_EQ(read_file_range(paths.hackable, p + 0x0AB2, 2), (Bytes{0xE3, 0x41})) << row;
        // Past the option sites the code area is the original's, refreshed whole, but for
        // the level list of rows 0, 7 and 14.
        Bytes hack = read_file_range(paths.hackable, p + 0x1000, kCodeAreaSize - 0x1000);
        Bytes orig = read_file_range(paths.original, p + 0x1000, kCodeAreaSize - 0x1000);
        // The three rows whose code area also holds a level list record; in the other rows the
        // compared part must equal the original throughout.
        const PatchRecord* list = row == 0 ? aLevel0Patches : row == 7 ? aLevel7Patches
                                : row == 14 ? aLevel14Patches : nullptr;
        if (list != nullptr) {
            // Index of the record's site within the bytes read, which start 0x1000 past the hook.
            // For row 0: 0x2976A - 0x14224 - 0x1000 = 0x14546.
            const std::size_t at = list[0].ram_offset - font.print_speech - 0x1000;
            EXPECT_EQ(hack[at], 0x18) << "row " << row;
            EXPECT_EQ(hack[at + 1], 0x00) << "row " << row;
            // Once checked, the two patched bytes are set back to the original's, so one
            // comparison can cover the whole remaining area.
            hack[at] = orig[at];
            hack[at + 1] = orig[at + 1];
        }
        EXPECT_TRUE(hack == orig) << "row " << row;
        // The compiled pointer table starts with the first message, right after the table.
        const ScriptLocation& script = aLevelScriptLocations[row];
        const Bytes table = read_file_range(paths.hackable, script.table_iso, 4);
        // The table has one 4-byte pointer per message, so with row 2's 11 messages the first
        // pointer must be table_address + 44.
        EXPECT_EQ(read_u32(table, 0), script.table_address + 4 * script.message_count)
            << "row " << row;
    }

    test::TempDir dir;
    standin::StandinPaths paths;
};

TEST_F(PatchPasses, PassesOneToFourDoTheirWork) {
    // Junk in a hackable code area shows that pass 4 refreshes it from the original.
    const Level12x12FontCode& row9 = aLevel12x12FontCode[9];
    // Offset 0x4000 lies in the part that expect_level_done compares with the original, so junk
    // that survived the pass would fail row 9 there.
    overwrite(paths.hackable, std::uint64_t{row9.section} + row9.print_speech + 0x4000,
              Bytes(64, 0x5A));
    const std::uint64_t original_hash = test::file_hash(paths.original);

    std::string output;
    const std::int32_t result = run_passes(patch_passes().first(4), output);
    ASSERT_EQ(result, 0) << output;

    for (const PassSpec& pass : patch_passes().first(3)) {
        expect_bytes(paths.hackable, expected_list_bytes(pass, pass.lists.size()), "list bytes");
    }
    for (int row = 0; row < kLevelDialogueRows; ++row) expect_level_done(row, true);
    // The level lists, through section pointers: ISO 0x1269A000 + 0x2976A and the others.
    EXPECT_EQ(read_file_range(paths.hackable, 0x126C376A, 2), (Bytes{0x18, 0x00}));
    EXPECT_EQ(read_file_range(paths.hackable, 0x13ABA000 + 0x29752, 2), (Bytes{0x18, 0x00}));
    EXPECT_EQ(read_file_range(paths.hackable, 0x1427A000 + 0x297B6, 2), (Bytes{0x18, 0x00}));

    // Collects each window the four passes may write to. Any other byte that differs from the
    // original then points to a write in the wrong place.
    std::vector<Range> touched;
    for (const PassSpec& pass : patch_passes().first(3)) touched.push_back(fixed_window(pass));
    for (int row = 0; row < kLevelDialogueRows; ++row) touched.push_back(level_window(row));
    const auto stray = difference_outside(paths.original, paths.hackable, touched);
    EXPECT_FALSE(stray.has_value()) << std::hex << "ISO 0x" << stray.value_or(0);
    EXPECT_EQ(test::file_hash(paths.original), original_hash);
}

TEST_F(PatchPasses, LevelDialoguePassAddsItsCounters) {
    struct Case {
        std::uint8_t hrm, dbc4;
        int instructions;
    };
    // 30 option halfwords per section, 28 sections, the three level lists; one more
    // halfword per section for each option.
    const Case cases[] = {{0, 0, 840 + 3}, {1, 0, 840 + 28 + 3}, {0, 1, 840 + 28 + 3},
                          {1, 1, 840 + 56 + 3}};
    // The four runs share one hackable track, so each also shows that the pass works over the
    // result of the options before it.
    for (const Case& c : cases) {
        // Starts each case from fresh counters and options; otherwise the totals of the earlier
        // cases would be added in.
        patch = PatchRun{};
        patch.options.bHrm = c.hrm;
        patch.options.bDbc4 = c.dbc4;
        std::string output;
        // Index 3 is pass 4, run here without the passes before it, so the counters are its own.
        const std::int32_t result = run_passes(patch_passes().subspan(3, 1), output);
        ASSERT_EQ(result, 0) << output;
        EXPECT_EQ(patch.nProcessorInstructions, c.instructions);
        EXPECT_EQ(patch.nTextStringGroups, 28);  // one per compiled script
        EXPECT_EQ(patch.nGraphicsDataGroups, 0);
        const Bytes delay = read_file_range(
            paths.hackable, 0x1269A000 + 0x14224 + 0x0AB2, 2);
        EXPECT_EQ(delay, (Bytes{static_cast<std::uint8_t>(c.dbc4 ? 0xE4 : 0xE3), 0x41}));
    }
    // Row 0's hook, and aLevel0Patches through the section pointer.
    EXPECT_EQ(read_file_range(paths.hackable, 0x1269A000 + 0x14224, 4),
              (Bytes{0xFF, 0xAB, 0xE8, 0x6F}));
    EXPECT_EQ(read_file_range(paths.hackable, 0x126C376A, 2), (Bytes{0x18, 0x00}));
}

// Rows are handled in order, and a script error ends the pass in the middle of a row. Earlier rows
// stay finished, the failing row keeps its code patches but gets its script area back, and later
// rows are not started.
TEST_F(PatchPasses, AScriptThatFailsStopsPassFourWithItsAreaRestored) {
    // Row 2 is the first row of script_a3; one message short of its 11.
    std::string script = "\xEF\xBB\xBF";
    for (int i = 0; i < 10; ++i) script += "{Nobody} 1 2 3 0\n{Hello} 5\n0\n";
    test::write_file(paths.work / "text" / "script_a3.txt", script);
    const ScriptLocation& row2 = aLevelScriptLocations[2];
    // Junk in the script area makes the later comparison with the original meaningful: it can
    // match only if the pass really wrote the original's bytes back.
    overwrite(paths.hackable, row2.table_iso, Bytes(kScriptAreaRestore, 0x5A));

    std::string output;
    const std::int32_t result = run_passes(patch_passes().subspan(3, 1), output);
    EXPECT_EQ(result, -1);
    const std::string message =
        "Found 10 messages in file \"text/script_a3.txt\" (expected 11)!\nAborting!\n";
    // Must come before the substr below: with shorter output the unsigned subtraction would wrap
    // round and substr would throw.
    ASSERT_GE(output.size(), message.size());
    EXPECT_EQ(output.substr(output.size() - message.size()), message);

    expect_level_done(0, true);
    expect_level_done(1, true);
    // Row 2: code refreshed, patched and hooked; its script area the original's again.
    const Level12x12FontCode& font = aLevel12x12FontCode[2];
    EXPECT_EQ(read_file_range(paths.hackable, std::uint64_t{font.section} + font.print_speech, 4),
              jr_bytes(kVectorPrintSpeech, font.print_speech));
    EXPECT_TRUE(read_file_range(paths.hackable, row2.table_iso, kScriptAreaRestore) ==
                read_file_range(paths.original, row2.table_iso, kScriptAreaRestore));
    for (int row = 3; row < kLevelDialogueRows; ++row) expect_level_done(row, false);
}

// Records are applied list by list, each checked against the original track, so one wrong byte
// there stops the run with the first list already written and nothing after it.
TEST_F(PatchPasses, AMismatchInTheSecondListStopsAfterTheFirst) {
    // aFrontEndHooks record 1, RAM 0x10AB8 of the front end at ISO 0x9000.
    overwrite(paths.original, 0x9000 + 0x10AB8 - 0x10000, {0x01});
    // Taken after the damage, so it stands for the damaged track, which the run must leave exactly
    // as it found it.
    const std::uint64_t original_hash = test::file_hash(paths.original);
    // The sites of the second and third lists, as the hackable holds them before the run.
    std::map<std::uint64_t, Bytes> untouched;
    // This copy must be made before the run, as it is what the sites are compared with afterwards.
    for (const PatchRecord* list : {aFrontEndHooks, aFrontEndStringPatches, aFrontEndWeaponPatches}) {
        for (const PatchRecord* r = list; r->ram_offset != 0; ++r) {
            const std::uint64_t iso = 0x9000 + r->ram_offset - kRamBase;
            untouched[iso] = read_file_range(paths.hackable, iso, 4);
        }
    }

    const test::RunResult result = run();
    EXPECT_EQ(result.exit_code, -1);
    const std::string message =
        "patch_jal_instruction - The patch at 0x00010ab8 doesn't match!\nAborting!\n";
    ASSERT_GE(result.output.size(), message.size());
    EXPECT_EQ(result.output.substr(result.output.size() - message.size()), message);
    EXPECT_EQ(result.output.find("Summary"), std::string::npos);

    const PassSpec& front_end = patch_passes()[0];
    // A list count of 1 limits the expected bytes to the hooks that were written before the
    // mismatch.
    expect_bytes(paths.hackable, expected_list_bytes(front_end, 1), "first list");
    // Nothing of the second to fourth lists, nor of any later pass.
    for (const auto& [iso, bytes] : untouched) {
        EXPECT_EQ(read_file_range(paths.hackable, iso, 4), bytes) << std::hex << "ISO 0x" << iso;
    }
    // The byte damaged in the original, at 0x9AB8, differs between the tracks too, but lies inside
    // the front end's window and so is not taken for a stray write.
    const auto stray = difference_outside(paths.original, paths.hackable, {fixed_window(front_end)});
    EXPECT_FALSE(stray.has_value()) << std::hex << "ISO 0x" << stray.value_or(0);
    EXPECT_EQ(test::file_hash(paths.original), original_hash);
}

TEST_F(PatchPasses, AShortHackableTrackStopsAtRowTwentyOneWithTheWindowsCode) {
    // The new length still holds the fixed regions and the sections of rows 0 to 20, so the run
    // gets that far before a mapping fails.
    std::filesystem::resize_file(paths.hackable, 0x15000000);
    const std::uint64_t original_hash = test::file_hash(paths.original);

    const test::RunResult result = run();
    // Row 21's window starts past the end of the hackable mapping.
    EXPECT_EQ(result.exit_code, static_cast<int>(kErrorInvalidParameter)) << result.output;
    // The failed mapping prints nothing: no message, no summary.
    EXPECT_EQ(result.output.find("Aborting"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Summary"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the banner.
    EXPECT_EQ(result.output.rfind(kBanner, 0), 0u);

    // Work finished before the failure is kept, not rolled back.
    for (const PassSpec& pass : patch_passes().first(3)) {
        expect_bytes(paths.hackable, expected_list_bytes(pass, pass.lists.size()), "list bytes");
    }
    for (int row = 0; row <= 20; ++row) expect_level_done(row, true);
    // The failed mapping must not have lengthened the file to make room for row 21.
    EXPECT_EQ(std::filesystem::file_size(paths.hackable), 0x15000000u);
    EXPECT_EQ(test::file_hash(paths.original), original_hash);
}

// The records are checked against the original track, which the first run leaves unchanged, so
// bytes already patched in the hackable track do not count as mismatches and a second run can
// succeed.
TEST_F(PatchPasses, ASecondRunGivesTheSameBytesAndTotals) {
    const std::uint64_t original_hash = test::file_hash(paths.original);
    const test::RunResult first = run();
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_NE(first.output.find("\nSummary Of Operations:\n\n"), std::string::npos);
    for (int row = 0; row < kLevelDialogueRows; ++row) {
        const Level12x12FontCode& font = aLevel12x12FontCode[row];
        EXPECT_EQ(read_file_range(paths.hackable, std::uint64_t{font.section} + font.print_speech, 4),
                  jr_bytes(kVectorPrintSpeech, font.print_speech));
    }
    const std::uint64_t patched = test::file_hash(paths.hackable);
    EXPECT_EQ(test::file_hash(paths.original), original_hash);

    const test::RunResult second = run();
    ASSERT_EQ(second.exit_code, 0) << second.output;
    // Comparing the whole text also covers the summary's totals: the second run must count the
    // same work as the first, although the bytes are already in place.
    EXPECT_EQ(second.output, first.output);
    EXPECT_EQ(test::file_hash(paths.hackable), patched);
    EXPECT_EQ(test::file_hash(paths.original), original_hash);
}

}  // namespace
}  // namespace talv
