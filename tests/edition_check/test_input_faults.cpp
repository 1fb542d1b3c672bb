// One fault per case in a stand-in folder: the check names the file with the message the
// program that reads it prints, and writes nothing. MIX faults are held against talv-mix's own
// output for the same fault, pictures and scripts against their messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "check_fixture.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "common/platform.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace talv {
namespace {

namespace fs = std::filesystem;
using test::CheckDisc;

// The file must already exist, since resize_file throws otherwise. A size below the current one
// drops the tail and keeps the leading bytes; 0 leaves an empty file that is still there, unlike a
// removed one.
void cut_file(const fs::path& path, std::uintmax_t size) { fs::resize_file(path, size); }
// Replaces the content with `size` equal filler bytes. The cases built on it turn on length alone:
// subtitle-s3.rgb at 1025 bytes is refused, while subtitle-s3.chr at 8192 still passes.
void sized_file(const fs::path& path, std::size_t size) {
    test::write_file(path, std::vector<std::uint8_t>(size, 0x5A));
}

struct FaultCase {
    const char* name;
    int mode;
    void (*plant)(const CheckDisc& disc);
    const char* messages;  // nullptr: what talv-mix prints from its row of mix_row on
    const char* mix_row;   // the failing row's first MIX file, for talv-mix's output
    const char* blamed;    // nullptr: the folder still passes
    // The check's words for a file that could not be opened though it is not missing, after
    // messages ("5: access denied" for "  (error 5: access denied)"); nullptr: none.
    const char* cause = nullptr;
};

// Named in test output by its case name, not its bytes.
void PrintTo(const FaultCase& value, std::ostream* out) { *out << value.name; }

// clang-format off
const FaultCase aFaultCases[] = {
    {"MissingPicture", 1,
     [](const CheckDisc& d) { fs::remove(d.input("bitmaps/zones.chr")); },
     "Unable to open binary file \"bitmaps/zones.chr\"!\nAborting!\n", nullptr,
     "bitmaps/zones.chr"},
    {"PictureOneByteOverItsRoom", 1,
     [](const CheckDisc& d) { sized_file(d.input("bitmaps/subtitle-s3.rgb"), 1025); },
     "Buffer too small for binary file \"bitmaps/subtitle-s3.rgb\"!\nAborting!\n", nullptr,
     "bitmaps/subtitle-s3.rgb"},
    {"PictureFillingItsRoomExactly", 1,
     [](const CheckDisc& d) { sized_file(d.input("bitmaps/subtitle-s3.chr"), 8192); },
     nullptr, nullptr, nullptr},
    {"TitleScreenOneByteOverItsRoom", 1,
     [](const CheckDisc& d) { sized_file(d.input("bitmaps/TitleScreen.swd"), 78439); },
     "Buffer too small for binary file \"bitmaps/TitleScreen.swd\"!\nAborting!\n", nullptr,
     "bitmaps/TitleScreen.swd"},
    {"IplPatchOneByteOverItsRoom", 1,
     [](const CheckDisc& d) { sized_file(d.input("patches/iplpatch.bin"), 13569); },
     "IPL patch \"patches/iplpatch.bin\" larger than the IPL free space (12KB)!\nAborting!\n",
     nullptr, "patches/iplpatch.bin"},
    {"MissingIplPatch", 1,
     [](const CheckDisc& d) { fs::remove(d.input("patches/iplpatch.bin")); },
     "Unable to load patch \"patches/iplpatch.bin\"!\nAborting!\n", nullptr,
     "patches/iplpatch.bin"},
    {"FolderInPlaceOfAScript", 1,
     [](const CheckDisc& d) {
         // The file has to go first, as create_directory cannot put a folder where a regular file
         // stands. The path then exists but cannot be read as a script, which is a different case
         // from a missing file.
         fs::remove(d.input("text/weapon-strings-anime.txt"));
         fs::create_directory(d.input("text/weapon-strings-anime.txt"));
     },
     "Unable to open weapon string file \"text/weapon-strings-anime.txt\"!\nAborting!\n",
     nullptr, "text/weapon-strings-anime.txt", "5: access denied"},
    {"FolderInPlaceOfAPicture", 1,
     [](const CheckDisc& d) {
         fs::remove(d.input("bitmaps/subtitle-s2.chr"));
         fs::create_directory(d.input("bitmaps/subtitle-s2.chr"));
     },
     "Unable to open binary file \"bitmaps/subtitle-s2.chr\"!\nAborting!\n", nullptr,
     "bitmaps/subtitle-s2.chr", "5: access denied"},
    {"CutSubtitleMixInModeM1", 1,
     [](const CheckDisc& d) { cut_file(d.input("subtitles/subs05.mix"), 100); },
     nullptr, "subtitles/subs05.mix", "subtitles/subs05.mix"},
    {"EmptyPictureMixInModeM0", 0,
     [](const CheckDisc& d) { cut_file(d.input("subtitles/talv09.mix"), 0); },
     nullptr, "subtitles/talv09.mix", "subtitles/talv09.mix"},
    {"CutSecondMixInModeM2", 2,
     [](const CheckDisc& d) { cut_file(d.input("subtitles/subs12.mix"), 5000); },
     nullptr, "subtitles/talv12.mix", "subtitles/talv12.mix and subtitles/subs12.mix"},
    {"MissingSecondMixInModeM2", 2,
     [](const CheckDisc& d) { fs::remove(d.input("subtitles/subs02.mix")); },
     nullptr, "subtitles/talv02.mix", "subtitles/subs02.mix"},
    {"DamagedMixTheModeDoesNotRead", 1,
     [](const CheckDisc& d) { cut_file(d.input("subtitles/talv05.mix"), 100); },
     nullptr, nullptr, nullptr},
};
// clang-format on

// talv-mix's output from the row that opens `first_file` to its end.
std::string mix_messages(const CheckDisc& disc, int mode, const std::string& first_file) {
    // Runs the real remix on the same damaged folder and in the same mode, so the expected text is
    // not written out by hand. A run that succeeds is itself a failure here, because the fault was
    // meant to stop it.
    const test::RunResult run = disc.mix({"-m" + std::to_string(mode)});
    EXPECT_NE(run.exit_code, 0) << run.output;
    // Everything printed before this row is about files ahead of the faulty one and is cut away.
    // If the row is not found, the returned text holds the whole output, so the comparison that
    // follows fails and shows why.
    const std::size_t row = run.output.rfind("Processing Video File \"" + first_file + "\".\n");
    if (row == std::string::npos) return "(talv-mix did not reach " + first_file + ")\n" + run.output;
    return run.output.substr(row);
}

// The parameterized cases are registered under Table/InputFault, so the plain TESTs named
// InputFault further down form a suite of their own and take no parameter.
class InputFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InputFault, IsReportedWithItsMessageAndFileAndNothingIsWritten) {
    const FaultCase& fault = GetParam();
    const CheckDisc disc;
    fault.plant(disc);
    const test::CheckRun run = disc.check(fault.mode);
    const int inputs = test::kFixedInputs + test::kMixFilesOfMode[fault.mode];
    EXPECT_TRUE(disc.tracks_unchanged());
    EXPECT_EQ(run.result.files_checked, inputs);
    if (fault.blamed == nullptr) {
        EXPECT_EQ(run.result.files_with_errors, 0);
        EXPECT_EQ(run.output, test::summary_line(inputs, 0));
        return;
    }
    const int blamed = fault.mode == 2 && std::string(fault.blamed).find(" and ") != std::string::npos ? 2 : 1;
    std::string messages = fault.messages != nullptr
                               ? std::string(fault.messages)
                               : mix_messages(disc, fault.mode, fault.mix_row);
    if (messages.back() != '\n') messages += '\n';
    if (fault.cause != nullptr) messages += "  (" + test::kErrorWord + fault.cause + ")\n";
    EXPECT_EQ(run.output, messages + "  -> error in " + fault.blamed + "\n" +
                              test::summary_line(inputs, blamed));
    EXPECT_EQ(run.result.files_with_errors, blamed);
}

// The case name becomes the last part of the test name, so it must be unique in the table and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, InputFault, ::testing::ValuesIn(aFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& param) {
                             return std::string(param.param.name);
                         });

const std::string kOpenLimitHint =
    "  hint: the system's limit on open files was reached, so the file may well be there: close "
    "other programs or raise the limit, then check again.\n";

// The open-file limit reached while the MIX files are checked: talv-mix's own message names no
// cause, so the check says what the code means under it, once for each file it stops.
class MixFilesOverTheOpenLimit : public DelegatingPlatform {
public:
    WinError open_file(const char* path, Access access, Handle& file) override {
        // Matches on a part of the path, so the folder in front does not matter. Every other file
        // goes to the real platform, which keeps the failure to one MIX file.
        if (std::string(path).find("subs07.mix") != std::string::npos) {
            return kErrorTooManyOpenFiles;
        }
        return DelegatingPlatform::open_file(path, access, file);
    }
};

TEST(InputFault, TooManyOpenFilesIsSaidAfterTheRemixsOwnMessage) {
    const CheckDisc disc;
    MixFilesOverTheOpenLimit limited;
    test::CheckRun run{};
    {
        PlatformOverride use(limited);
        run = disc.check(1);
    }
    EXPECT_EQ(run.result.files_with_errors, 1);
    EXPECT_NE(run.output.find("Processing Video File \"subtitles/subs07.mix\".\n"
                              "Unable to open video file for reading!\nAborting!\n"
                              "  (" + test::kErrorWord + "4: too many files are open)\n" +
                              kOpenLimitHint + "  -> error in subtitles/subs07.mix\n"),
              std::string::npos)
        << run.output;
}

// The original's video of row 2 (subs03.mix in -m1) cannot be mapped: the remix stops with the
// code alone, so the check says what the code means and which video it could not see, and
// blames the row's file; the rows after it are checked as before.
class OriginalVideoUnmapped : public DelegatingPlatform {
public:
    static constexpr std::uint32_t kVideoAt = 0x041EA800;  // row 2's place in the original
    WinError map_view(Handle mapping, Access access, std::uint64_t offset, std::size_t length,
                      std::uint8_t*& view) override {
        // The video's window starts at the granularity boundary below it (64 KB at most); the
        // check's whole view of the original, and the windows of other videos, further down.
        if (access == Access::Read && offset <= kVideoAt && kVideoAt - offset < 0x10000 &&
            kVideoAt < offset + length) {
            return kErrorNotEnoughMemory;
        }
        return DelegatingPlatform::map_view(mapping, access, offset, length, view);
    }
};

TEST(InputFault, AVideoOfTheOriginalThatCannotBeMappedIsNamedByItsPlace) {
    const CheckDisc disc;
    OriginalVideoUnmapped unmapped;
    test::CheckRun run{};
    {
        PlatformOverride use(unmapped);
        run = disc.check(1);
    }
    EXPECT_EQ(run.result.files_with_errors, 1) << run.output;
    EXPECT_FALSE(run.result.track_failed);
    EXPECT_NE(run.output.find(test::kErrorWord + "8: out of memory while mapping the original "
                              "track's video at 0x041ea800!\n  -> error in subtitles/subs03.mix\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("subs04.mix"), std::string::npos) << run.output;
    EXPECT_TRUE(disc.tracks_unchanged());
}

// The same limit met by a script, a picture and the IPL patch: each loader's message says only
// that the file could not be opened, and the check says why, with what to do.
class InputsOverTheOpenLimit : public DelegatingPlatform {
public:
    WinError open_file(const char* path, Access access, Handle& file) override {
        const std::string name(path);
        for (const char* limited : {"script_s2.txt", "zones.chr", "iplpatch.bin"}) {
            if (name.find(limited) != std::string::npos) return kErrorTooManyOpenFiles;
        }
        return DelegatingPlatform::open_file(path, access, file);
    }
};

TEST(InputFault, TooManyOpenFilesIsSaidForScriptsAndPicturesAndNoneIsCalledMissing) {
    const CheckDisc disc;
    InputsOverTheOpenLimit limited;
    test::CheckRun run{};
    {
        PlatformOverride use(limited);
        run = disc.check(1);
    }
    const std::string words = "  (" + test::kErrorWord + "4: too many files are open)\n" + kOpenLimitHint;
    EXPECT_EQ(run.output,
              "Unavble to open script file \"text/script_s2.txt\"!\nAborting!\n" + words +
                  "  -> error in text/script_s2.txt\n"
                  "Unable to open binary file \"bitmaps/zones.chr\"!\nAborting!\n" + words +
                  "  -> error in bitmaps/zones.chr\n"
                  "Unable to load patch \"patches/iplpatch.bin\"!\nAborting!\n" + words +
                  "  -> error in patches/iplpatch.bin\n" +
                  test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 3));
}

TEST(InputFault, AnOriginalHeldElsewhereIsReportedAndTheMixFilesAreStillOpened) {
    const CheckDisc disc;
    fs::remove(disc.input("subtitles/subs03.mix"));
    Handle held = kNoHandle;
    ASSERT_EQ(platform().open_file(disc.paths.original.string().c_str(), Access::Read, held),
              kErrorSuccess);
    const test::CheckRun run = disc.check(1);
    (void)platform().close_handle(held);
    EXPECT_EQ(run.output,
              "Unable to open the original track \"../english-cd/talvoren02.iso.original\" "
              "(" + test::kErrorWord +
                  "32: a track is in use by another program), so the MIX files cannot be merged "
                  "with its videos!\n"
              "  -> error in ../english-cd/talvoren02.iso.original\n"
              "Processing Video File \"subtitles/subs03.mix\".\n"
              "Unable to open video file for reading!\nAborting!\n"
              "  -> error in subtitles/subs03.mix\n" +
                  test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 1));
    EXPECT_TRUE(disc.tracks_unchanged());
}

#if !defined(_WIN32)
// The process's own limit on open files, lowered for the check so no file can be opened (the
// lowest free descriptor is at the limit), and raised back afterwards.
class OpenFileLimit {
public:
    OpenFileLimit() {
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &m_saved), 0);
        const int lowest_free = ::dup(0);
        ::close(lowest_free);
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

private:
    rlimit m_saved{};
};

TEST(InputFaultPosix, UnderTheOpenFileLimitEveryInputSaysSoAndNoneIsCalledMissing) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks of memory open descriptors too, and fail without them.
    GTEST_SKIP() << "no descriptor is left for the sanitizers";
#endif
    const CheckDisc disc;
    test::CheckRun run{};
    {
        const OpenFileLimit limit;
        run = disc.check(1);
    }
    const std::string words = "  (" + test::kErrorWord + "4: too many files are open)\n" + kOpenLimitHint;
    for (const char* message :
         {"Unavble to open script file \"text/script_a1.txt\"!\nAborting!\n",
          "Unable to open weapon string file \"text/weapon-strings-anime.txt\"!\nAborting!\n",
          "Unavble to open SlideShow file \"text/intro_s9.txt\"!\nAborting!\n",
          "Unable to open binary file \"bitmaps/TitleScreen.swd\"!\nAborting!\n",
          "Unable to load patch \"patches/iplpatch.bin\"!\nAborting!\n",
          "Unable to open video file for reading!\nAborting!\n"}) {
        EXPECT_NE(run.output.find(std::string(message) + words), std::string::npos) << message << run.output;
    }
    EXPECT_EQ(run.output.find("missing"), std::string::npos) << run.output;
    EXPECT_EQ(run.result.files_with_errors, run.result.files_checked);
    // With the limit back, the same folder passes.
    EXPECT_EQ(disc.check(1).result.files_with_errors, 0);
}

TEST(InputFaultPosix, AFifoInPlaceOfAScriptIsRefusedWithoutWaitingForAWriter) {
    const CheckDisc disc;
    const fs::path script = disc.input("text/script_s2.txt");
    fs::remove(script);
    ASSERT_EQ(::mkfifo(script.c_str(), 0600), 0);

    // A check that blocks in open never returns: give it a time limit, then end the process
    // rather than hang the suite.
    std::packaged_task<test::CheckRun()> task([&disc] { return disc.check(1); });
    std::future<test::CheckRun> done = task.get_future();
    std::thread(std::move(task)).detach();
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the check blocked on the FIFO";
        std::_Exit(1);
    }
    const test::CheckRun run = done.get();
    const std::string message = "Unavble to open script file \"text/script_s2.txt\"!\nAborting!\n";
    EXPECT_EQ(run.output, message + "  (" + test::kErrorWord + "5: access denied)\n" +
                              "  -> error in text/script_s2.txt\n" +
                              test::summary_line(test::kFixedInputs + test::kMixFilesOfMode[1], 1));
    EXPECT_TRUE(disc.tracks_unchanged());
    // The patch run refuses it with the same message.
    EXPECT_NE(disc.patch().output.find(message), std::string::npos);
}
#endif

}  // namespace
}  // namespace talv
