// One stand-in disc per test suite, with the track states the robustness tests compare
// against: the untouched hackable track, and the hackable track after a clean talv-patch and a
// clean talv-mix run, each with the list of hackable views the clean run mapped.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/recording_platform.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_support.h"
#include "tools/standin/standin.h"

namespace talv::test {

struct ByteRange {
    std::uint64_t begin, end;
};

// What a clean run of one program leaves and how it got there.
struct CleanRun {
    std::filesystem::path track;       // the hackable track after it
    std::string output;
    std::vector<ByteRange> views;      // hackable views in the order they were mapped
};

class StandinSuite {
public:
    StandinSuite();
    ~StandinSuite() = default;
    standin::StandinPaths paths;
    std::filesystem::path pristine;  // the hackable track as the stand-in builds it
    std::uint64_t original_hash = 0;
    CleanRun patch, mix;

    // Puts the hackable track back to its pristine state.
    void restore_hackable() const;
    // Runs a program in-process in the work folder, from fresh globals.
    RunResult run(Program program, std::vector<std::string> args = {}) const;

private:
    TempDir m_root;
};

// The hackable views of a recorded call log, parsed from "view hackable 0x..+0x..".
std::vector<ByteRange> hackable_views(const std::vector<std::string>& calls);

// Compares a track left by a failed run with the clean run's: bytes that no view from
// `first_unfinished` on covers must equal the clean track's; bytes that only such views
// cover must equal the pristine track's or the clean track's. Bytes past the end of the clean
// or pristine track read 0; the failed run's track is compared as far as it reaches.
// Returns "" or a description of the first difference.
std::string compare_partial_run(const std::filesystem::path& got, const CleanRun& clean,
                                const std::filesystem::path& pristine,
                                std::size_t first_unfinished);

}  // namespace talv::test

// ---- definitions (header-only: the end-to-end folder compiles only its test files) ----

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>


namespace talv::test {

inline std::vector<ByteRange> hackable_views(const std::vector<std::string>& calls) {
    std::vector<ByteRange> out;
    const std::string prefix = "view hackable ";
    for (const std::string& call : calls) {
        if (call.rfind(prefix, 0) != 0) continue;
        const std::size_t plus = call.find('+', prefix.size());
        const std::uint64_t offset = std::stoull(call.substr(prefix.size(), plus), nullptr, 16);
        const std::uint64_t length = std::stoull(call.substr(plus + 1), nullptr, 16);
        out.push_back({offset, offset + length});
    }
    return out;
}

inline RunResult StandinSuite::run(Program program, std::vector<std::string> args) const {
    return run_in(paths.work, program, std::move(args));
}

inline void StandinSuite::restore_hackable() const {
    replace_file(pristine, paths.hackable);
}

inline StandinSuite::StandinSuite() {
    paths = standin::build_standin_disc(m_root.path());
    original_hash = file_hash(paths.original);
    pristine = m_root.path() / "pristine.iso";
    replace_file(paths.hackable, pristine);
    const auto clean_run = [&](Program program, CleanRun& clean, const char* name) {
        RecordingPlatform recorder;
        {
            PlatformOverride use(recorder);
            const RunResult result = run(program);
            if (result.exit_code != 0) {
                throw std::runtime_error(std::string("clean run failed:\n") + result.output);
            }
            clean.output = result.output;
        }
        clean.views = hackable_views(recorder.calls());
        clean.track = m_root.path() / name;
        replace_file(paths.hackable, clean.track);
    };
    clean_run(Program::Patch, patch, "patched.iso");
    restore_hackable();
    clean_run(Program::Mix, mix, "remixed.iso");
    restore_hackable();
}

inline std::string compare_partial_run(const std::filesystem::path& got, const CleanRun& clean,
                                       const std::filesystem::path& pristine,
                                       std::size_t first_unfinished) {
    std::vector<ByteRange> open_ranges(clean.views.begin() +
                                           static_cast<std::ptrdiff_t>(std::min(
                                               first_unfinished, clean.views.size())),
                                       clean.views.end());
    const auto in_open = [&](std::uint64_t at) {
        for (const ByteRange& r : open_ranges) {
            if (at >= r.begin && at < r.end) return true;
        }
        return false;
    };
    const auto touches_open = [&](std::uint64_t begin, std::uint64_t end) {
        for (const ByteRange& r : open_ranges) {
            if (begin < r.end && r.begin < end) return true;
        }
        return false;
    };
    std::ifstream fg(got, std::ios::binary), fc(clean.track, std::ios::binary),
        fp(pristine, std::ios::binary);
    const std::size_t chunk = 1 << 22;
    std::vector<char> bg(chunk), bc(chunk), bp(chunk);
    // Only as far as the track reaches: a caller checks its size itself.
    const std::uint64_t size = std::filesystem::file_size(got);
    for (std::uint64_t offset = 0; offset < size; offset += chunk) {
        const auto fill = [&](std::ifstream& in, std::vector<char>& buffer) {
            std::memset(buffer.data(), 0, chunk);
            in.read(buffer.data(), static_cast<std::streamsize>(chunk));
        };
        fill(fg, bg);
        fill(fc, bc);
        fill(fp, bp);
        const bool open_here = touches_open(offset, offset + chunk);
        if (!open_here && std::memcmp(bg.data(), bc.data(), chunk) == 0) continue;
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size - offset));
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t at = offset + i;
            if (bg[i] == bc[i]) continue;
            const bool open = open_here && in_open(at);
            if (open && bg[i] == bp[i]) continue;
            char text[160];
            std::snprintf(text, sizeof text,
                          "ISO 0x%08llx holds 0x%02x; the clean run left 0x%02x, the pristine "
                          "track 0x%02x%s",
                          static_cast<unsigned long long>(at), bg[i] & 0xFF, bc[i] & 0xFF,
                          bp[i] & 0xFF, open ? " (unfinished window)" : "");
            return text;
        }
    }
    return "";
}

// A fixture over one stand-in per test suite, built by the suite's first test (a failure then
// fails that test instead of quietly skipping them all) and restored before every test; no
// test may change the original track.
template <class Suite>
class StandinTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { suite.reset(); }
    void SetUp() override {
        try {
            if (suite == nullptr) suite = std::make_unique<StandinSuite>();
            suite->restore_hackable();
        } catch (const std::exception& error) {
            suite.reset();
            FAIL() << "stand-in suite: " << error.what();
        }
    }
    void TearDown() override {
        if (suite == nullptr) return;
        EXPECT_EQ(file_hash(suite->paths.original), suite->original_hash)
            << "the original track changed";
    }

    static inline std::unique_ptr<StandinSuite> suite;
};

}  // namespace talv::test
