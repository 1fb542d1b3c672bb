// Both programs on a stand-in disc with their inputs replaced as a hostile user would: links
// to the tracks, FIFOs, devices, a file size limit, a sparse script line of 2 GiB, a .vid file
// whose write fails. Each run happens in a child process with a time limit, so a hang or a
// signal fails the case instead of the suite; the original track never changes, and no
// failure ends with exit 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/win_error.h"
#include "tests/end_to_end/e2e_fixture.h"
#include "tests/support/child_process.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace talv {
namespace {

namespace fs = std::filesystem;
using test::Program;

#if !defined(_WIN32)

constexpr std::uint64_t kRemixedTrack = 0x16800000;
constexpr char kOriginal[] = "../english-cd/talvoren02.iso.original";
constexpr char kHackable[] = "../english-cd/talvoren02.iso";

// What takes the place of the input at a case's path.
enum class Plant {
    Fifo,
    LinkToZero,          // a symlink to /dev/zero
    LinkToUrandom,       // a symlink to /dev/urandom
    LinkToOriginal,      // a symlink to the original track
    HardLinkToOriginal,
    HardLinkToHackable,
    LongLine,            // a sparse script whose first token is 2^31 + 8 bytes long
    Nothing,             // the input stays; the case's limit or fault does the harm
};

enum class Fault { None, FileSizeLimit, ThirdVidWriteFails };

struct Case {
    const char* name;
    Program program;
    std::vector<std::string> args;
    const char* path;  // relative to the work folder
    Plant plant;
    Fault fault;
    const char* tail;  // the end of the output: the message of the failure
    int exit_code;     // as the child's 8-bit exit status
    bool hackable_unchanged;
};

// A .vid write that stops half way with a full disk, on the third file only.
class ThirdVidWriteFails : public DelegatingPlatform {
public:
    WinError write_file(Handle file, std::span<const std::uint8_t> bytes) override {
        if (++m_writes != 3) return m_inner.write_file(file, bytes);
        if (WinError code = m_inner.write_file(file, bytes.first(bytes.size() / 2))) return code;
        return kErrorDiskFull;
    }

private:
    int m_writes = 0;
};

constexpr int kFailed = 0xFF;  // -1 as an exit status

// clang-format off
const Case kCases[] = {
    // 1: a .vid file that is a link to a track is never created over it.
    {"talv01.vid a symlink to the original", Program::Mix, {"-wvid"}, "talv01.vid",
     Plant::LinkToOriginal, Fault::None,
     "Unable to create file \"talv01.vid\" for writing!\nAborting!", kFailed, false},
    {"talv01.vid a hard link of the original", Program::Mix, {"-wvid"}, "talv01.vid",
     Plant::HardLinkToOriginal, Fault::None,
     "Unable to create file \"talv01.vid\" for writing!\nAborting!", kFailed, false},
    {"talv02.vid a hard link of the hackable track", Program::Mix, {"-wvid"}, "talv02.vid",
     Plant::HardLinkToHackable, Fault::None,
     "Unable to create file \"talv02.vid\" for writing!\nAborting!", kFailed, false},
    // 4: a FIFO at any input path fails at once with that file's open message.
    {"FIFO script", Program::Patch, {}, "text/script_a1.txt", Plant::Fifo, Fault::None,
     "Unavble to open script file \"text/script_a1.txt\"!\nAborting!\n", kFailed, false},
    {"FIFO picture", Program::Patch, {}, "bitmaps/TitleScreen.swd", Plant::Fifo, Fault::None,
     "Unable to open binary file \"bitmaps/TitleScreen.swd\"!\nAborting!\n", kFailed, false},
    {"FIFO IPL patch", Program::Patch, {}, "patches/iplpatch.bin", Plant::Fifo, Fault::None,
     "Unable to load patch \"patches/iplpatch.bin\"!\nAborting!\n", kFailed, false},
    {"FIFO MIX file", Program::Mix, {}, "subtitles/subs01.mix", Plant::Fifo, Fault::None,
     "Processing Video File \"subtitles/subs01.mix\".\nUnable to open video file for "
     "reading!\nAborting!",
     static_cast<int>(kErrorAccessDenied), false},
    {"FIFO hackable track, patch", Program::Patch, {}, kHackable, Plant::Fifo, Fault::None,
     "Unable to open hackable ISO track \"../english-cd/talvoren02.iso\" for writing!\nAborting!",
     static_cast<int>(kErrorAccessDenied), true},
    {"FIFO hackable track, remix", Program::Mix, {}, kHackable, Plant::Fifo, Fault::None,
     "Unable to open hackable ISO track \"../english-cd/talvoren02.iso\" for writing!\nAborting!",
     static_cast<int>(kErrorAccessDenied), true},
    {"FIFO original track", Program::Patch, {}, kOriginal, Plant::Fifo, Fault::None,
     "Unable to open original ISO track \"../english-cd/talvoren02.iso.original\" for "
     "reading!\nAborting!", static_cast<int>(kErrorAccessDenied), true},
    // 5: a device is not read as an empty file.
    {"picture a link to /dev/zero", Program::Patch, {}, "bitmaps/TitleScreen.swd",
     Plant::LinkToZero, Fault::None,
     "Unable to open binary file \"bitmaps/TitleScreen.swd\"!\nAborting!\n", kFailed, false},
    {"IPL patch a link to /dev/urandom", Program::Patch, {}, "patches/iplpatch.bin",
     Plant::LinkToUrandom, Fault::None,
     "Unable to load patch \"patches/iplpatch.bin\"!\nAborting!\n", kFailed, false},
    {"IPL patch a link to /dev/zero", Program::Patch, {}, "patches/iplpatch.bin",
     Plant::LinkToZero, Fault::None,
     "Unable to load patch \"patches/iplpatch.bin\"!\nAborting!\n", kFailed, false},
    // 6: a file size limit below the remixed track is a full disk, not SIGXFSZ.
    {"file size limit", Program::Mix, {}, "", Plant::Nothing, Fault::FileSizeLimit,
     "Windows error 112!\nAborting!", static_cast<int>(kErrorDiskFull), true},
    // 8: a token of 2^31 bytes or more is refused, not cut to 32 bits.
    {"dialogue line of 2 GiB + 8", Program::Patch, {}, "text/script_a1.txt", Plant::LongLine,
     Fault::None,
     "Message string too long (max 32) at line line 1 in file \"text/script_a1.txt\"!\n"
     "Aborting!\n", kFailed, false},
    // 9: a .vid file whose write failed does not stay behind.
    {"third .vid write fails", Program::Mix, {"-wvid"}, "talv03.vid", Plant::Nothing,
     Fault::ThirdVidWriteFails, "Unable to write file \"talv03.vid\"!\nAborting!", kFailed,
     false},
};
// clang-format on

class HostileInputsPosix : public test::StandinTest<HostileInputsPosix> {
protected:
    fs::path work(const std::string& relative) const { return suite->paths.work / relative; }

    void plant(const Case& c) const {
        const fs::path at = work(c.path);
        switch (c.plant) {
        case Plant::Fifo:
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << at;
            break;
        case Plant::LinkToZero:
            fs::create_symlink("/dev/zero", at);
            break;
        case Plant::LinkToUrandom:
            fs::create_symlink("/dev/urandom", at);
            break;
        case Plant::LinkToOriginal:
            fs::create_symlink(fs::absolute(suite->paths.original), at);
            break;
        case Plant::HardLinkToOriginal:
            fs::create_hard_link(suite->paths.original, at);
            break;
        case Plant::HardLinkToHackable:
            fs::create_hard_link(suite->paths.hackable, at);
            break;
        case Plant::LongLine: {
            test::write_file(at, std::string("\xEF\xBB\xBF{"));
            fs::resize_file(at, 4 + (1ull << 31));  // 2^31 zeros in a hole: no disk
            std::ofstream(at, std::ios::binary | std::ios::app) << "12345678}\n";
            break;
        }
        case Plant::Nothing:
            break;
        }
    }

    // Runs the case's program in a child with a time limit; the output comes back in a file.
    void run(const Case& c, test::ChildExit& end, std::string& output) const {
        const fs::path output_file = suite->paths.root / "hostile-output.txt";
        fs::remove(output_file);
        end = test::in_child(
            [&] {
                ::alarm(120);  // a blocked open ends the child with SIGALRM
                ThirdVidWriteFails failing;
                std::unique_ptr<PlatformOverride> use;
                if (c.fault == Fault::ThirdVidWriteFails) {
                    use = std::make_unique<PlatformOverride>(failing);
                }
                const test::RunResult result = suite->run(c.program, c.args);
                test::write_file(output_file, result.output);
                return result.exit_code;
            },
            c.fault == Fault::FileSizeLimit ? kRemixedTrack - 0x100000 : 0);
        if (fs::exists(output_file)) {
            const auto bytes = test::read_file(output_file);
            output.assign(bytes.begin(), bytes.end());
        }
    }
};

TEST_F(HostileInputsPosix, EachCaseFailsWithItsMessageAndHarmsNoTrack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        suite->restore_hackable();
        const std::uint64_t pristine = test::file_hash(suite->pristine);
        // The input the case replaces is put aside, and back afterwards.
        const fs::path at = work(c.path);
        const fs::path saved = at.string() + ".saved";
        const bool replaces = c.plant != Plant::Nothing && fs::exists(at);
        if (replaces) fs::rename(at, saved);
        plant(c);

        test::ChildExit end{};
        std::string output;
        run(c, end, output);

        if (c.plant != Plant::Nothing) fs::remove(at);
        if (replaces) fs::rename(saved, at);

        ASSERT_TRUE(end.exited) << "ended by signal " << end.status << "\n" << output;
        EXPECT_EQ(end.status, c.exit_code) << output;
        const std::string tail = c.tail;
        ASSERT_GE(output.size(), tail.size()) << output;
        EXPECT_EQ(output.substr(output.size() - tail.size()), tail);
        EXPECT_EQ(test::file_hash(suite->paths.original), suite->original_hash);
        if (c.hackable_unchanged) {
            EXPECT_EQ(test::file_hash(suite->paths.hackable), pristine);
        } else if (c.program == Program::Mix && c.fault != Fault::FileSizeLimit) {
            EXPECT_EQ(fs::file_size(suite->paths.hackable), kRemixedTrack);
        }
        if (c.fault == Fault::ThirdVidWriteFails) {
            EXPECT_TRUE(fs::exists(work("talv02.vid")));
            EXPECT_FALSE(fs::exists(work("talv03.vid")));
        }
        for (const auto& entry : fs::directory_iterator(suite->paths.work)) {
            if (entry.path().extension() == ".vid") fs::remove(entry.path());
        }
    }
}

#endif

}  // namespace
}  // namespace talv
