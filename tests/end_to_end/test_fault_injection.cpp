// Both programs on a stand-in disc with system calls failing midway: each failure ends the run
// with its code and no word beyond what the program prints for it, everything that finished
// stays in the hackable track, and the original track is never touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/platform.h"
#include "common/win_error.h"
#include "tests/end_to_end/e2e_fixture.h"
#include "tests/support/child_process.h"

namespace talv {
namespace {

using test::Call;
using test::CleanRun;
using test::Program;

constexpr char kPatchBanner[] = "Talvoren English Patch v1.0.0 Aug  7 2015\n\n";
constexpr char kMixBanner[] = "Talvoren Video ReMix v1.0.0 Aug  5 2015\n\n";
constexpr std::uint64_t kRemixedTrack = 0x16800000;

class FaultInjection : public test::StandinTest<FaultInjection> {
protected:

    const CleanRun& clean(Program program) const {
        return program == Program::Patch ? suite->patch : suite->mix;
    }
    // Runs with the recorder in place; afterwards nothing may be left open.
    test::RunResult run_faulted(Program program, test::RecordingPlatform& recorder) {
        PlatformOverride use(recorder);
        const test::RunResult result = suite->run(program);
        EXPECT_EQ(recorder.open_handles(), 0u) << "handles left open";
        EXPECT_EQ(recorder.mapped_views(), 0u) << "views left mapped";
        return result;
    }
    // A failure that prints nothing: the output is the clean run's up to where it stopped.
    static void expect_silent_stop(const test::RunResult& result, const CleanRun& clean) {
        EXPECT_EQ(clean.output.compare(0, result.output.size(), result.output), 0)
            << "output is not a prefix of the clean run's:\n"
            << result.output;
        EXPECT_LT(result.output.size(), clean.output.size());
    }
    void expect_partial(const CleanRun& clean, std::size_t first_unfinished) {
        EXPECT_EQ(test::compare_partial_run(suite->paths.hackable, clean, suite->pristine,
                                            first_unfinished),
                  "");
    }

    // Every case of the table below for one program.
    void run_view_faults(Program program);
};

// Index (in the clean run's hackable views) of the view that maps call number `nth` of all
// map_view calls, counting an original view of the same window before it.
struct ViewFault {
    const char* name;
    Program program;
    Call call;
    int nth;                 // the failing call of its kind, from 1
    WinError code;
    std::size_t unfinished;  // the first hackable view (clean run's order) not completed
};

// talv-patch maps the original view, then the hackable view, of each window: map_view call
// 2k-1 and 2k belong to window k (from 1), which is hackable view k-1. Its flushes come one per
// window. talv-mix maps the clearing view (hackable view 0), then per row the MIX file, the
// original video window and the video's write view (hackable view 1 + row), then the overlay
// windows; with -m1 that is map_view call 2 + 3r, 3 + 3r, 4 + 3r for row r, and one flush
// per hackable view. Each row then unmaps its written video, the original window and the MIX
// file's view: unmap call 2 + 3r, 3 + 3r, 4 + 3r (call 1 is the clearing view's).
const ViewFault kViewFaults[] = {
    {"patch: original view of window 40 (pass 5)", Program::Patch, Call::View, 79,
     kErrorNotEnoughMemory, 39},
    {"patch: hackable view of window 40 (pass 5)", Program::Patch, Call::View, 80,
     kErrorNotEnoughMemory, 39},
    {"patch: flush of window 70 (pass 6)", Program::Patch, Call::Flush, 70, kErrorWriteFault, 69},
    {"patch: unmap of window 30's hackable view", Program::Patch, Call::Unmap, 59,
     kErrorInvalidAddress, 29},
    {"patch: unmap of window 31's original view", Program::Patch, Call::Unmap, 62,
     kErrorInvalidAddress, 31},
    {"patch: flush of the last window (IPL)", Program::Patch, Call::Flush, 0, kErrorWriteFault, 0},
    {"mix: the new area's clearing view, disk full", Program::Mix, Call::View, 1,
     kErrorDiskFull, 0},
    {"mix: original window of row 5", Program::Mix, Call::View, 3 + 3 * 5,
     kErrorNotEnoughMemory, 6},
    {"mix: write view of row 7, disk full", Program::Mix, Call::View, 4 + 3 * 7,
     kErrorDiskFull, 8},
    {"mix: flush of row 9's video", Program::Mix, Call::Flush, 2 + 9, kErrorWriteFault, 10},
    {"mix: unmap of row 3's original window", Program::Mix, Call::Unmap, 3 + 3 * 3,
     kErrorInvalidAddress, 5},
    {"mix: unmap of row 4's written video", Program::Mix, Call::Unmap, 2 + 3 * 4,
     kErrorInvalidAddress, 5},
    {"mix: unmap of row 2's MIX file view", Program::Mix, Call::Unmap, 4 + 3 * 2,
     kErrorInvalidAddress, 4},
    {"mix: unmap of the first overlay's window", Program::Mix, Call::Unmap, 1 + 3 * 16 + 1,
     kErrorInvalidAddress, 18},
    {"mix: write view of the third overlay", Program::Mix, Call::View, 1 + 3 * 16 + 3,
     kErrorDiskFull, 17 + 2},
};

void FaultInjection::run_view_faults(Program program) {
    for (const ViewFault& fault : kViewFaults) {
        if (fault.program != program) continue;
        SCOPED_TRACE(fault.name);
        suite->restore_hackable();
        const CleanRun& reference = clean(fault.program);
        int nth = fault.nth;
        std::size_t unfinished = fault.unfinished;
        if (nth == 0) {  // the last window
            nth = static_cast<int>(reference.views.size());
            unfinished = reference.views.size() - 1;
        }
        test::RecordingPlatform recorder;
        recorder.fail(fault.call, nth, fault.code);
        const test::RunResult result = run_faulted(fault.program, recorder);
        EXPECT_EQ(result.exit_code, static_cast<int>(fault.code)) << result.output;
        expect_silent_stop(result, reference);
        expect_partial(reference, unfinished);
        if (fault.program == Program::Mix) {
            EXPECT_EQ(std::filesystem::file_size(suite->paths.hackable), kRemixedTrack);
        }
    }
}

TEST_F(FaultInjection, AFailingCallStopsThePatchWithItsCodeAndKeepsWhatFinished) {
    run_view_faults(Program::Patch);
}

TEST_F(FaultInjection, AFailingCallStopsTheRemixWithItsCodeAndKeepsWhatFinished) {
    run_view_faults(Program::Mix);
}

TEST_F(FaultInjection, GrowingTheHackableTrackPastTheDiskStopsBeforeAnyWrite) {
    test::RecordingPlatform recorder;
    recorder.fail(Call::Mapping, 2, kErrorDiskFull);  // the hackable mapping
    const test::RunResult result = run_faulted(Program::Mix, recorder);
    EXPECT_EQ(result.exit_code, static_cast<int>(kErrorDiskFull));
    EXPECT_EQ(result.output, std::string(kMixBanner) + "Windows error 112!\nAborting!");
    EXPECT_EQ(test::file_hash(suite->paths.hackable), test::file_hash(suite->pristine));
}

TEST_F(FaultInjection, ATrackHeldByAnotherOpenIsNamed) {
    struct Case {
        Program program;
        const char* held;
        const char* message;
    };
    const Case cases[] = {
        {Program::Patch, "hackable",
         "Unable to open hackable ISO track \"../english-cd/talvoren02.iso\" for writing!\n"
         "Aborting!"},
        {Program::Patch, "original",
         "Unable to open original ISO track \"../english-cd/talvoren02.iso.original\" for "
         "reading!\nAborting!"},
        {Program::Mix, "hackable",
         "Unable to open hackable ISO track \"../english-cd/talvoren02.iso\" for writing!\n"
         "Aborting!"},
    };
    const std::uint64_t pristine = test::file_hash(suite->pristine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        const auto& path = std::string(c.held) == "hackable" ? suite->paths.hackable
                                                              : suite->paths.original;
        Handle held = kNoHandle;
        ASSERT_EQ(system_platform().open_file(path.string().c_str(), Access::Read, held),
                  kErrorSuccess);
        test::RecordingPlatform recorder;
        const test::RunResult result = run_faulted(c.program, recorder);
        EXPECT_EQ(system_platform().close_handle(held), kErrorSuccess);
        EXPECT_EQ(result.exit_code, static_cast<int>(kErrorSharingViolation));
        EXPECT_EQ(result.output,
                  std::string(c.program == Program::Patch ? kPatchBanner : kMixBanner) +
                      c.message);
        EXPECT_EQ(test::file_hash(suite->paths.hackable), pristine);
    }
}

// Cut inside the window of level row 21 (ISO 0x1531A000): the view starts inside the track and
// reaches past its end.
TEST_F(FaultInjection, AHackableTrackEndingInsideAWindowStopsThere) {
    std::filesystem::resize_file(suite->paths.hackable, 0x1531A000 + 0x80000);
    test::RecordingPlatform recorder;
    const test::RunResult result = run_faulted(Program::Patch, recorder);
    EXPECT_EQ(result.exit_code, static_cast<int>(kErrorAccessDenied)) << result.output;
    expect_silent_stop(result, suite->patch);
    EXPECT_EQ(std::filesystem::file_size(suite->paths.hackable), 0x1531A000u + 0x80000u);
    // Passes 1 to 3 and rows 0 to 20 of pass 4 finished: hackable views 0 to 23.
    expect_partial(suite->patch, 3 + 21);
}

// A .vid file that is another name of a track is refused before a byte of the track is cut,
// as Windows refuses to open a held file by any name.
TEST_F(FaultInjection, AVidFileThatIsAHardLinkOfATrackIsNotCreatedOverIt) {
    struct Case {
        const char* vid;
        bool of_original;
    };
    const Case cases[] = {{"talv01.vid", true}, {"talv02.vid", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vid);
        suite->restore_hackable();
        const std::filesystem::path link = suite->paths.work / c.vid;
        std::filesystem::create_hard_link(
            c.of_original ? suite->paths.original : suite->paths.hackable, link);
        const test::RunResult result = suite->run(Program::Mix, {"-wvid"});
        EXPECT_EQ(result.exit_code, -1);
        const std::string tail =
            std::string("Unable to create file \"") + c.vid + "\" for writing!\nAborting!";
        ASSERT_GE(result.output.size(), tail.size()) << result.output;
        EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
        EXPECT_EQ(std::filesystem::file_size(suite->paths.hackable), kRemixedTrack);
        std::filesystem::remove(link);
        for (const auto& entry : std::filesystem::directory_iterator(suite->paths.work)) {
            if (entry.path().extension() == ".vid") std::filesystem::remove(entry.path());
        }
    }
}

#if !defined(_WIN32)

// A real small disk: a file size limit below the remixed track's size, in a child process.
// The child runs talv-mix and leaves its output in a file; the parent checks the track.
class FaultInjectionPosix : public FaultInjection {};

TEST_F(FaultInjectionPosix, ADiskTooSmallForTheRemixedTrackStopsAtTheMapping) {
    const std::filesystem::path output = suite->paths.root / "child-output.txt";
    const test::ChildExit end = test::in_child(
        [&] {
            const test::RunResult result = suite->run(Program::Mix);
            test::write_file(output, result.output);
            return result.exit_code;
        },
        kRemixedTrack - 0x100000);
    ASSERT_TRUE(end.exited) << "signal " << end.status;  // never SIGXFSZ
    EXPECT_EQ(end.status, static_cast<int>(kErrorDiskFull));
    const auto text = test::read_file(output);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              std::string(kMixBanner) + "Windows error 112!\nAborting!");
    EXPECT_EQ(test::file_hash(suite->paths.hackable), test::file_hash(suite->pristine));
}

#endif

}  // namespace
}  // namespace talv
