// Runs that must leave the tracks alone or must not pass for a success: a hackable track
// shorter than the original, a dry run (-test), and output that could not be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/end_to_end/e2e_fixture.h"
#include "tests/support/child_process.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace talv {
namespace {

using test::Program;

constexpr char kMixBanner[] = "Talvoren Video ReMix v1.0.0 Aug  5 2015\n\n";

class TrackSafety : public test::StandinTest<TrackSafety> {
protected:
    // Runs talv-mix in-process with every platform call recorded; nothing may stay open.
    test::RunResult run_mix(std::vector<std::string> args, test::RecordingPlatform& recorder) {
        // The override is a local, so it lasts through the run and both leak checks and ends when
        // run_mix returns.
        PlatformOverride use(recorder);
        const test::RunResult result = suite->run(Program::Mix, std::move(args));
        // These are EXPECTs, so a leak is reported and the caller still gets the result to check.
        EXPECT_EQ(recorder.open_handles(), 0u) << "handles left open";
        EXPECT_EQ(recorder.mapped_views(), 0u) << "views left mapped";
        return result;
    }
    static bool any_call_starts(const test::RecordingPlatform& recorder, const std::string& what) {
        for (const std::string& call : recorder.calls()) {
            // Searching from position 0 only makes this a prefix test: "mapping hackable" finds a
            // call recorded as "mapping hackable max 0x0".
            if (call.rfind(what, 0) == 0) return true;
        }
        return false;
    }
};

// The stand-in original is 0x15C46000 = 365191168 bytes long.
TEST_F(TrackSafety, AHackableTrackShorterThanTheOriginalIsRefusedBeforeItCanGrow) {
    struct Case {
        const char* name;
        std::uint64_t size;
        const char* sizes;  // as the message gives them
    };
    // The last case is exactly one less than the original's 365191168 bytes, so a check that is
    // off by one is caught.
    const Case cases[] = {
        {"empty", 0, "(0 of 365191168 bytes)"},
        {"an interrupted copy", 200000000, "(200000000 of 365191168 bytes)"},
        {"one byte short", 365191167, "(365191167 of 365191168 bytes)"},
    };
    for (const Case& c : cases) {
        // The empty string stands for no option; a real run and a dry run must refuse in the same
        // way.
        for (const char* option : {"", "-test"}) {
            SCOPED_TRACE(std::string(c.name) + " " + option);
            // Restoring comes before resizing: the previous round left the file short, and
            // resize_file would extend it with zeros instead of cutting a real track.
            suite->restore_hackable();
            std::filesystem::resize_file(suite->paths.hackable, c.size);
            // Hashed after the cut, because the shortened file is what the run must leave alone.
            const std::uint64_t before = test::file_hash(suite->paths.hackable);
            // A new recorder for each run keeps earlier calls out of the search below.
            test::RecordingPlatform recorder;
            std::vector<std::string> args;
            if (*option != '\0') args.emplace_back(option);
            const test::RunResult result = run_mix(args, recorder);
            EXPECT_EQ(result.exit_code, -1);
            EXPECT_EQ(result.output,
                      std::string(kMixBanner) +
                          "Hackable ISO track \"../english-cd/talvoren02.iso\" is shorter than "
                          "the original " +
                          c.sizes + "!\nAborting!");
            // Mapping a file with a larger maximum size extends it, so the refusal has to come
            // before the mapping is made.
            EXPECT_FALSE(any_call_starts(recorder, "mapping hackable")) << "the track could grow";
            EXPECT_EQ(std::filesystem::file_size(suite->paths.hackable), c.size);
            EXPECT_EQ(test::file_hash(suite->paths.hackable), before);
            EXPECT_EQ(test::file_hash(suite->paths.original), suite->original_hash);
        }
    }
}

TEST_F(TrackSafety, TestIsADryRunThatLeavesEveryByteOfTheHackableTrack) {
    // What a dry run prints: the clean remix's output without its eight overlay updates.
    const std::string updating = "Updating video locations for program overlay \"";
    // Built by copying the clean remix's output line by line and leaving out the lines that begin
    // with the update text.
    std::string expected;
    int updates = 0;
    for (std::size_t at = 0; at < suite->mix.output.size();) {
        const std::size_t end = suite->mix.output.find('\n', at);
        // Each piece keeps its newline; a last line without one runs to the end of the text, so
        // nothing is lost and the loop ends.
        const std::size_t next = end == std::string::npos ? suite->mix.output.size() : end + 1;
        if (suite->mix.output.compare(at, updating.size(), updating) == 0) {
            ++updates;
        } else {
            expected.append(suite->mix.output, at, next - at);
        }
        at = next;
    }
    // ASSERT, since with another count the expected text would be wrong and both cases below would
    // fail misleadingly.
    ASSERT_EQ(updates, 8);

    struct Case {
        const char* name;
        const std::filesystem::path* start;
    };
    // The dry run has to print the same text whether the track is already remixed or still
    // untouched.
    const Case cases[] = {
        {"after a complete remix", &suite->mix.track},
        {"on a fresh copy", &suite->pristine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::replace_file(*c.start, suite->paths.hackable);
        const std::uint64_t size = std::filesystem::file_size(suite->paths.hackable);
        const std::uint64_t before = test::file_hash(suite->paths.hackable);
        test::RecordingPlatform recorder;
        const test::RunResult result = run_mix({"-test"}, recorder);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(result.output, expected);
        // Held and mapped as it is, and never viewed.
        EXPECT_TRUE(any_call_starts(recorder, "mapping hackable max 0x0"));
        EXPECT_FALSE(any_call_starts(recorder, "view hackable"));
        EXPECT_EQ(std::filesystem::file_size(suite->paths.hackable), size);
        EXPECT_EQ(test::file_hash(suite->paths.hackable), before);
    }
}

#if !defined(_WIN32)

// The programs themselves, in a child process, with standard output taken away.
class TrackSafetyPosix : public TrackSafety {};

// Apart from File, each value makes writing fail differently: /dev/full reports a full device,
// Closed leaves no descriptor 1, and BrokenPipe has no reader.
enum class Stdout { File, DevFull, Closed, BrokenPipe };

using test::ChildExit;

// Standard output goes to `printed` when out is File; standard error always to `errors`.
ChildExit run_program(const char* program, const std::vector<std::string>& args, Stdout out,
                      const std::filesystem::path& work, const std::filesystem::path& printed,
                      const std::filesystem::path& errors) {
    // The folder, signal and descriptor changes below happen in the child only, so the test
    // process keeps its own.
    const pid_t child = ::fork();
    if (child == 0) {
        // Whatever the test runner does with SIGPIPE, the program must cope on its own.
        ::signal(SIGPIPE, SIG_DFL);
        // Relative paths opened from here on resolve against the work folder. Leaving by _exit
        // skips the exit handlers and buffered output copied from the test process. Status 126
        // marks a failed setup and 127 a failed execv; no case expects either.
        if (::chdir(work.c_str()) != 0) ::_exit(126);
        const int error_fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (error_fd < 0 || ::dup2(error_fd, STDERR_FILENO) < 0) ::_exit(126);
        ::close(error_fd);
        // Stays -1 when an open fails, which the check after the switch turns into status 126.
        int out_fd = -1;
        switch (out) {
            case Stdout::File:
                out_fd = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                break;
            case Stdout::DevFull:
                out_fd = ::open("/dev/full", O_WRONLY);
                break;
            case Stdout::Closed:
                ::close(STDOUT_FILENO);
                break;
            case Stdout::BrokenPipe: {
                int ends[2];
                // Only the write end is kept. With the read end closed, a write raises SIGPIPE,
                // which ends the program unless it deals with the signal itself.
                if (::pipe(ends) != 0) ::_exit(126);
                ::close(ends[0]);  // nobody will read
                out_fd = ends[1];
                break;
            }
        }
        // For Closed there is nothing to duplicate, and descriptor 1 must still be closed when
        // execv starts the program.
        if (out != Stdout::Closed) {
            if (out_fd < 0 || ::dup2(out_fd, STDOUT_FILENO) < 0) ::_exit(126);
            ::close(out_fd);
        }
        // execv wants non-const pointers but does not write through them. They point into program
        // and args, which outlive the call, and the list must end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A failed fork or wait gives {false, -1}, so it can't be mistaken for a program that exited.
    if (child < 0 || ::waitpid(child, &status, 0) != child) return {false, -1};
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
    // A program killed by a signal gives {false, signal number}, which the test prints as the
    // signal that ended it.
    return {false, WIFSIGNALED(status) ? WTERMSIG(status) : -1};
}

TEST_F(TrackSafetyPosix, OutputThatCannotBeWrittenFailsTheRunAndIsSaidOnStandardError) {
    struct Case {
        const char* name;
        Program program;
        std::vector<std::string> args;
        Stdout out;
        int status;        // exit status
        const char* said;  // on standard error
    };
    const char* kFull = "Unable to write to standard output (Windows error 112)!\n";
    // A failed write turns a successful run's status into the error number from the message, such
    // as 112. A run that already failed keeps its own: -h returns -1, and an exit status holds
    // only the low 8 bits, so the parent sees 255.
    const Case cases[] = {
        {"mix into a file", Program::Mix, {}, Stdout::File, 0, ""},
        {"mix to /dev/full", Program::Mix, {}, Stdout::DevFull, 112, kFull},
        {"mix, stdout closed", Program::Mix, {}, Stdout::Closed, 6,
         "Unable to write to standard output (Windows error 6)!\n"},
        {"mix into a pipe nobody reads", Program::Mix, {}, Stdout::BrokenPipe, 232,
         "Unable to write to standard output (Windows error 232)!\n"},
        {"mix -h to /dev/full keeps its own -1", Program::Mix, {"-h"}, Stdout::DevFull, 255,
         kFull},
        {"patch into a file", Program::Patch, {}, Stdout::File, 0, ""},
        {"patch to /dev/full", Program::Patch, {}, Stdout::DevFull, 112, kFull},
        {"patch, stdout closed", Program::Patch, {}, Stdout::Closed, 6,
         "Unable to write to standard output (Windows error 6)!\n"},
    };
    // Hashes of the three states a track can end in, taken once before any child runs.
    const std::uint64_t pristine = test::file_hash(suite->pristine);
    const std::uint64_t remixed = test::file_hash(suite->mix.track);
    const std::uint64_t patched = test::file_hash(suite->patch.track);
    const std::filesystem::path printed = suite->paths.root / "child-stdout.txt";
    const std::filesystem::path errors = suite->paths.root / "child-stderr.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        suite->restore_hackable();
        const ChildExit exit =
            run_program(c.program == Program::Mix ? TALV_MIX_PROGRAM : TALV_PATCH_PROGRAM,
                        c.args, c.out, suite->paths.work, printed, errors);
        EXPECT_TRUE(exit.exited) << "ended by signal " << exit.status;
        EXPECT_EQ(exit.status, c.status);
        const auto said = test::read_file(errors);
        EXPECT_EQ(std::string(said.begin(), said.end()), c.said);
        // The run itself completed (or, for -h, never opened a track).
        const std::uint64_t expected = !c.args.empty()                ? pristine
                                       : c.program == Program::Mix ? remixed
                                                                   : patched;
        // Losing the output must not stop the work: mix to /dev/full exits with 112, yet its track
        // has to equal the complete remix.
        EXPECT_EQ(test::file_hash(suite->paths.hackable), expected);
        // Only File cases write this file; in the others it still holds the text of an earlier
        // case.
        if (c.out == Stdout::File) {
            const auto text = test::read_file(printed);
            EXPECT_EQ(std::string(text.begin(), text.end()),
                      c.program == Program::Mix ? suite->mix.output : suite->patch.output);
        }
    }
}

#endif

}  // namespace
}  // namespace talv
