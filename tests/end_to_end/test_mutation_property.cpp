// Seeded random damage to the kit's inputs and to bytes of the original track that the passes
// check: every run either succeeds or stops with exactly one message and its exit code, the
// original track is never written, and running again with the damage undone completes the
// track exactly as a clean run does.
//
// The rule for one message. Warnings that the compilers print and carry on after ("Message
// string too long (max 32) at line line %d in file \"%s\"!\nAborting!\n" and "%d long ...\n")
// are taken out first. The rest of the output is split where it stops agreeing with a clean
// run's output, backed up to the start of that line; what follows is the failure tail.
//  - Exit code 0: the output holds no "Aborting!" and shows the run's end (the patcher's
//    "Summary Of Operations:", the remixer's last overlay line).
//  - Exit code -1: the tail is one message. Either it holds "Aborting!" exactly once and ends
//    with it (and at most one line break), or it holds no "Aborting!" and is one line (after at
//    most one leading line break, and with at most one at its end).
//  - A Windows code: the same, or an empty tail (a failed system call prints nothing).
//  Any other exit code fails.
//
// Running again. After the damage is undone, the same program runs again and must succeed and
// leave the kit's finished track, byte for byte. Not promised after a damaged run that succeeded
// on other data (its output differs from the clean run's, e.g. a longer slide show): the good
// run writes its own bytes only, and what the longer data left past them stays; such a case
// puts the finished track back instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/win_error.h"
#include "patch/driver/patch_passes.h"
#include "patch/driver/patch_record.h"
#include "tests/end_to_end/e2e_fixture.h"

namespace talv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::Program;

// The fixed-region passes' check bytes: the original's bytes that a record compares.
std::vector<std::uint32_t> checked_iso_offsets() {
    std::vector<std::uint32_t> out;
    for (const PassSpec& pass : patch_passes()) {
        if (pass.shape != PassShape::Fixed) continue;
        for (const PatchRecord* list : pass.lists) {
            if (list == nullptr) continue;
            for (const PatchRecord* r = list; r->ram_offset != 0; ++r) {
                out.push_back(pass.region_start + r->ram_offset - kRamBase);
            }
        }
    }
    return out;
}

// Every byte the stand-in plants in the original track, as (offset, count) runs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> planted_runs() {
    test::TempDir scratch;
    standin::TrackImage image;
    const standin::WorkFolder work(scratch.path());
    for (standin::Contribution plant : standin::all_contributions()) plant(image, work);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const auto& [iso, bytes] : image.chunks()) {
        out.emplace_back(iso, static_cast<std::uint32_t>(bytes.size()));
    }
    return out;
}

std::string strip_warnings(std::string text) {
    const std::string head = "Message string too long (max 32) at line line ";
    for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at)) {
        // The warning's first line, "Aborting!\n", and the "%d long \"...\"\n" line.
        std::size_t end = at;
        for (int line = 0; line < 3 && end != std::string::npos; ++line) {
            end = text.find('\n', end);
            if (end != std::string::npos) ++end;
        }
        text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return text;
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

bool known_windows_code(int code) {
    static const WinError codes[] = {
        kErrorFileNotFound, kErrorPathNotFound, kErrorTooManyOpenFiles, kErrorAccessDenied,
        kErrorInvalidHandle, kErrorNotEnoughMemory, kErrorWriteFault, kErrorReadFault,
        kErrorSharingViolation, kErrorLockViolation, kErrorHandleEof, kErrorNotSupported,
        kErrorInvalidParameter, kErrorDiskFull, kErrorFilenameExcedRange, kErrorInvalidAddress,
        kErrorFileInvalid, kErrorMappedAlignment};
    for (WinError known : codes) {
        if (code == static_cast<int>(known)) return true;
    }
    return false;
}

// "" when a run's result follows the rule above, else why not.
std::string judge_run(const test::RunResult& result, const std::string& clean_output,
                      const std::string& success_mark) {
    const std::string output = strip_warnings(result.output);
    if (result.exit_code == 0) {
        if (output.find("Aborting!") != std::string::npos) return "success with \"Aborting!\"";
        if (output.find(success_mark) == std::string::npos) return "success without its end";
        return "";
    }
    if (result.exit_code != -1 && !known_windows_code(result.exit_code)) {
        return "exit code " + std::to_string(result.exit_code);
    }
    const std::string clean = strip_warnings(clean_output);
    std::size_t common = 0;
    while (common < output.size() && common < clean.size() && output[common] == clean[common]) {
        ++common;
    }
    if (common == output.size() && output.size() <= clean.size() && result.exit_code == -1) {
        return "failure with no message";
    }
    const std::size_t line_start = output.rfind('\n', common == 0 ? 0 : common - 1);
    std::string tail =
        output.substr(line_start == std::string::npos || common == 0 ? 0 : line_start + 1);
    if (tail.empty()) {
        return result.exit_code == -1 ? "failure with no message" : "";
    }
    const std::size_t abortings = count_of(tail, "Aborting!");
    if (abortings > 1) return "more than one \"Aborting!\" in the tail";
    if (abortings == 1) {
        const std::size_t at = tail.find("Aborting!") + 9;
        if (tail.size() == at || (tail.size() == at + 1 && tail[at] == '\n')) return "";
        return "output after \"Aborting!\"";
    }
    if (tail.front() == '\n') tail.erase(0, 1);
    if (!tail.empty() && tail.back() == '\n') tail.pop_back();
    if (tail.empty() || tail.find('\n') != std::string::npos) return "more than one line";
    return "";
}

// One damage to undo: a file's whole old content (or its absence).
struct Damage {
    fs::path path;
    Bytes saved;
    std::string what;
    std::string mix_mode;  // the remix option that makes it read the damaged MIX file, or ""
};

// A clean remix in a mode other than the default, run over the kit's track.
struct ModeRun {
    std::string output;
    std::uint64_t hash;
};

class MutationPropertyBase : public ::testing::Test {
protected:
    // Built by the first test of the suite; a failure then fails that test instead of
    // quietly skipping them all.
    void SetUp() override {
        if (suite != nullptr) return;
        try {
            build_suite();
        } catch (const std::exception& error) {
            suite.reset();
            FAIL() << "stand-in suite: " << error.what();
        }
    }
    static void build_suite() {
        suite = std::make_unique<test::StandinSuite>();
        // The kit's finished track: patched, then remixed. Either program run again over it
        // leaves it as it is, so it is the starting point and the goal of every case.
        if (suite->run(Program::Patch).exit_code != 0 || suite->run(Program::Mix).exit_code != 0) {
            throw std::runtime_error("the clean runs failed");
        }
        kit_hash = test::file_hash(suite->paths.hackable);
        kit_copy = suite->paths.root / "kit.iso";
        test::replace_file(suite->paths.hackable, kit_copy);
        for (const char* mode : {"-m0", "-m2"}) mode_run(mode);
        original_hash = test::file_hash(suite->paths.original);
        checked = checked_iso_offsets();
        planted = planted_runs();
    }
    static void TearDownTestSuite() { suite.reset(); }

    Damage damage_input(std::mt19937& rng);
    void run_case(std::uint32_t seed);
    // The clean remix in `mode` over the kit's track (computed once, before any damage; the
    // track is put back).
    static const ModeRun& mode_run(const std::string& mode);

    static std::unique_ptr<test::StandinSuite> suite;
    static std::uint64_t kit_hash, original_hash;
    static fs::path kit_copy;
    static std::map<std::string, ModeRun> mode_runs;
    static std::vector<std::uint32_t> checked;
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> planted;
};

std::unique_ptr<test::StandinSuite> MutationPropertyBase::suite;
std::uint64_t MutationPropertyBase::kit_hash = 0;
std::uint64_t MutationPropertyBase::original_hash = 0;
fs::path MutationPropertyBase::kit_copy;
std::map<std::string, ModeRun> MutationPropertyBase::mode_runs;
std::vector<std::uint32_t> MutationPropertyBase::checked;
std::vector<std::pair<std::uint32_t, std::uint32_t>> MutationPropertyBase::planted;

std::uint32_t below(std::mt19937& rng, std::size_t n) {
    return n == 0 ? 0 : static_cast<std::uint32_t>(rng() % n);
}

std::vector<fs::path> files_in(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

Bytes read_bytes(const fs::path& path) { return test::read_file(path); }

void flip_original(const fs::path& path, std::uint64_t at, std::uint8_t mask) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(static_cast<std::streamoff>(at));
    char byte = 0;
    file.read(&byte, 1);
    byte = static_cast<char>(byte ^ static_cast<char>(mask));
    file.seekp(static_cast<std::streamoff>(at));
    file.write(&byte, 1);
    if (!file) throw std::runtime_error("cannot flip the original");
}

const ModeRun& MutationPropertyBase::mode_run(const std::string& mode) {
    auto it = mode_runs.find(mode);
    if (it == mode_runs.end()) {
        const test::RunResult result = suite->run(Program::Mix, {mode});
        if (result.exit_code != 0) throw std::runtime_error("clean remix " + mode + " failed");
        it = mode_runs.emplace(mode, ModeRun{result.output,
                                             test::file_hash(suite->paths.hackable)}).first;
        test::replace_file(kit_copy, suite->paths.hackable);
    }
    return it->second;
}

// Kinds of damage, chosen by the seed: 0 script, 1 picture or IPL patch, 2 MIX file, 3 check
// byte of the original.
Damage MutationPropertyBase::damage_input(std::mt19937& rng) {
    const fs::path& work = suite->paths.work;
    const std::uint32_t kind = below(rng, 4);
    Damage damage;
    char text[200];
    if (kind == 3) {
        // Half the time a check byte of a patch list, else any planted byte (level sites, the
        // IPL area, picture sites, the videos).
        std::uint64_t at = 0;
        if (below(rng, 2) == 0) {
            at = checked[below(rng, checked.size())] + below(rng, 2);
        } else {
            const auto& run = planted[below(rng, planted.size())];
            at = run.first + below(rng, run.second);
        }
        const std::uint8_t mask = static_cast<std::uint8_t>(1u << below(rng, 8));
        flip_original(suite->paths.original, at, mask);
        damage.path = suite->paths.original;
        damage.saved.assign(5, mask);  // the address (LE32), then the mask
        put_le32(damage.saved.data(), static_cast<std::uint32_t>(at));
        std::snprintf(text, sizeof text, "original track: ISO 0x%08llx ^= 0x%02x",
                      static_cast<unsigned long long>(at), mask);
        damage.what = text;
        return damage;
    }
    std::vector<fs::path> candidates;
    if (kind == 0) {
        candidates = files_in(work / "text", "");
    } else if (kind == 1) {
        candidates = files_in(work / "bitmaps", "");
        candidates.push_back(work / "patches" / "iplpatch.bin");
    } else {
        // The subtitle MIX files in the default mode, the whole-picture ones with -m0, either
        // with -m2.
        const std::uint32_t mode = below(rng, 3);
        damage.mix_mode = mode == 0 ? "" : mode == 1 ? "-m0" : "-m2";
        const bool subs = mode == 0 || (mode == 2 && below(rng, 2) == 0);
        candidates = files_in(work / "subtitles", subs ? "subs" : "talv");
    }
    damage.path = candidates[below(rng, candidates.size())];
    damage.saved = read_bytes(damage.path);
    Bytes bytes = damage.saved;
    const std::string name = fs::relative(damage.path, work).generic_string();
    const std::uint32_t how = below(rng, 4);
    if (kind == 0) {
        if (how == 0 && !bytes.empty()) {
            const std::uint32_t at = below(rng, bytes.size());
            const std::uint8_t mask = static_cast<std::uint8_t>(1u << below(rng, 8));
            bytes[at] ^= mask;
            std::snprintf(text, sizeof text, "byte %u ^= 0x%02x", at, mask);
        } else if (how == 1) {
            bytes.resize(below(rng, bytes.size()));
            std::snprintf(text, sizeof text, "cut to %zu bytes", bytes.size());
        } else if (how == 2) {
            const std::uint32_t at = below(rng, bytes.size() + 1);
            const std::uint32_t count = 1 + below(rng, 8);
            for (std::uint32_t i = 0; i < count; ++i) {
                bytes.insert(bytes.begin() + at, static_cast<std::uint8_t>(rng()));
            }
            std::snprintf(text, sizeof text, "%u bytes inserted at %u", count, at);
        } else {
            // A long line at the start of a random line.
            std::vector<std::size_t> starts = {0};
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (bytes[i] == '\n') starts.push_back(i + 1);
            }
            const std::size_t at = starts[below(rng, starts.size())];
            const std::uint32_t length = 33 + below(rng, 4000);
            Bytes line(length, static_cast<std::uint8_t>('A' + below(rng, 26)));
            line.push_back('\n');
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), line.begin(), line.end());
            std::snprintf(text, sizeof text, "line of %u bytes inserted at %zu", length, at);
        }
    } else if (kind == 1) {
        if (how == 0 || how == 3) {
            bytes.resize(below(rng, bytes.size()));
            std::snprintf(text, sizeof text, "cut to %zu bytes", bytes.size());
        } else if (how == 1) {
            // Past every picture's and the IPL patch's room.
            const std::size_t grown = bytes.size() + 0x100000 + below(rng, 0x100000);
            while (bytes.size() < grown) bytes.push_back(static_cast<std::uint8_t>(rng()));
            std::snprintf(text, sizeof text, "grown to %zu bytes", bytes.size());
        } else {
            bytes.clear();
            std::snprintf(text, sizeof text, "emptied");
        }
    } else {
        // The header (52 bytes), then the section list up to its end entry (size 0, type 5).
        std::size_t list_end = 52;
        while (list_end + 4 <= bytes.size() &&
               !(bytes[list_end] == 0 && bytes[list_end + 1] == 0 && bytes[list_end + 2] == 5 &&
                 bytes[list_end + 3] == 0)) {
            list_end += 4;
        }
        const std::uint8_t mask = static_cast<std::uint8_t>(1u << below(rng, 8));
        if (how == 0) {
            const std::uint32_t at = below(rng, 52);
            bytes[at] ^= mask;
            std::snprintf(text, sizeof text, "header byte %u ^= 0x%02x", at, mask);
        } else if (how == 1 || how == 2) {
            const std::uint32_t at = 52 + below(rng, list_end + 4 - 52);
            bytes[at] ^= mask;
            std::snprintf(text, sizeof text, "section list byte %u ^= 0x%02x", at, mask);
        } else {
            bytes.resize(below(rng, bytes.size()));
            std::snprintf(text, sizeof text, "cut to %zu bytes", bytes.size());
        }
    }
    test::write_file(damage.path, bytes);
    damage.what = name + ": " + text;
    if (!damage.mix_mode.empty()) damage.what += ", remix " + damage.mix_mode;
    return damage;
}

void MutationPropertyBase::run_case(std::uint32_t seed) {
    std::mt19937 rng(seed);
    const Damage damage = damage_input(rng);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + damage.what);
    const bool on_original = damage.path == suite->paths.original;
    const bool on_mix = damage.path.parent_path().filename() == "subtitles";
    std::vector<Program> programs;
    if (on_original || !on_mix) programs.push_back(Program::Patch);
    if (on_original || on_mix) programs.push_back(Program::Mix);

    const std::vector<std::string> mix_args =
        damage.mix_mode.empty() ? std::vector<std::string>{} : std::vector{damage.mix_mode};
    const std::string& clean_mix_output =
        damage.mix_mode.empty() ? suite->mix.output : mode_run(damage.mix_mode).output;

    bool wrote_other_data = false;
    for (Program program : programs) {
        const bool patch = program == Program::Patch;
        const test::RunResult result =
            suite->run(program, patch ? std::vector<std::string>{} : mix_args);
        wrote_other_data = wrote_other_data ||
                           (result.exit_code == 0 &&
                            result.output != (patch ? suite->patch.output : clean_mix_output));
        const std::string verdict =
            judge_run(result, patch ? suite->patch.output : clean_mix_output,
                      patch ? "Summary Of Operations:"
                            : "Updating video locations for program overlay \"Anime Mode, "
                              "Level 1 (hard)\".\n");
        EXPECT_EQ(verdict, "") << (patch ? "talv-patch" : "talv-mix") << " exit "
                               << result.exit_code << ", output:\n"
                               << result.output;
    }

    if (on_original) {
        const std::uint64_t at = get_le32(damage.saved.data());
        flip_original(suite->paths.original, at, damage.saved[4]);
    } else {
        test::write_file(damage.path, damage.saved);
    }
    ASSERT_EQ(test::file_hash(suite->paths.original), original_hash)
        << "the original track was written";

    for (Program program : programs) {
        const bool patch = program == Program::Patch;
        const test::RunResult again =
            suite->run(program, patch ? std::vector<std::string>{} : mix_args);
        EXPECT_EQ(again.exit_code, 0) << again.output;
    }
    if (wrote_other_data) {
        // A run that succeeded on other data (its output shows other sizes) may leave bytes past
        // the end of what the good run writes; only the good run's own bytes are promised.
        test::replace_file(kit_copy, suite->paths.hackable);
        return;
    }
    if (damage.mix_mode.empty()) {
        ASSERT_EQ(test::file_hash(suite->paths.hackable), kit_hash)
            << "running again did not complete the track";
        return;
    }
    const std::uint64_t completed = test::file_hash(suite->paths.hackable);
    test::replace_file(kit_copy, suite->paths.hackable);
    ASSERT_EQ(completed, mode_run(damage.mix_mode).hash)
        << "running again did not complete the track";
}

class MutationProperty : public MutationPropertyBase {};
class MutationPropertySlow : public MutationPropertyBase {};

TEST_F(MutationProperty, EveryRunSucceedsOrStopsWithOneMessage) {
    for (std::uint32_t seed = 1; seed <= 14; ++seed) {
        run_case(seed);
        if (HasFatalFailure()) return;  // the track is no longer the kit's
    }
}

TEST_F(MutationPropertySlow, ManyMoreSeeds) {
    for (std::uint32_t seed = 1000; seed < 1036; ++seed) {
        run_case(seed);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace talv
