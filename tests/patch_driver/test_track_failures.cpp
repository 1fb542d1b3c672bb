// talv-patch when the track pair cannot be used: the message, the exit code, and nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/track_pair.h"
#include "patch/driver/command_line.h"
#include "tests/common/recording_platform.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

// Printed before the tracks are opened, so it stands in front of the message in every case.
const std::string kBanner = "Talvoren English Patch v1.0.0 Aug  7 2015\n\n";
const std::string kNoOriginal =
    "Unable to open original ISO track \"../english-cd/talvoren02.iso.original\" for "
    "reading!\nAborting!";
const std::string kNoHackable =
    "Unable to open hackable ISO track \"../english-cd/talvoren02.iso\" for writing!\nAborting!";

// Names the track that the test itself keeps open during the run, to make the program's own open
// fail.
enum class Held { None, Original, Hackable };

TEST(PatchTrackFailures, EachEndsTheRunWithItsMessageAndCode) {
    struct Case {
        const char* what;
        std::uint64_t original_size, hackable_size;  // 0: the file is missing
        Held held;
        int exit_code;
        std::string after_banner;
        bool hackable_opened;
    };
    // Codes 2 and 32 are the Windows errors for a file not found and a sharing violation, passed
    // on as the exit code. The original is opened first: when that fails, the hackable track is
    // not tried. The opened flag stands for the attempt, so it is true even where the hackable
    // track is missing or held.
    const Case cases[] = {
        {"original missing", 0, 0x200000, Held::None, 2, kNoOriginal, false},
        {"hackable missing", 0x200000, 0, Held::None, 2, kNoHackable, true},
        {"original held", 0x200000, 0x200000, Held::Original, 32, kNoOriginal, false},
        {"hackable held", 0x200000, 0x200000, Held::Hackable, 32, kNoHackable, true},
        // The first window (ISO 0x9000 on) ends past the hackable track: a bare Windows code.
        {"hackable too short", 0x200000, 0x80000, Held::None, 5, "", true},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so no track of an earlier case can make a missing file
        // appear.
        test::TempDir folder;
        const fs::path tracks = folder.path() / "english-cd";
        fs::create_directories(tracks);
        fs::create_directories(folder.path() / "work");
        test::ScopedCurrentDir cwd(folder.path() / "work");
        // Small sparse tracks: nothing in them is reached.
        for (const auto& [name, size] : {std::pair{"talvoren02.iso.original", c.original_size},
                                         std::pair{"talvoren02.iso", c.hackable_size}}) {
            if (size == 0) continue;
            test::write_file(tracks / name, std::vector<std::uint8_t>{});
            fs::resize_file(tracks / name, size);
        }
        Handle holder = kNoHandle;
        if (c.held != Held::None) {
            const char* path = c.held == Held::Original ? kOriginalTrackPath : kHackableTrackPath;
            // Goes to the system platform directly and before the recorder is installed, so this
            // handle is not part of the recorder's count. It must stay open until the run is over.
            ASSERT_EQ(system_platform().open_file(path, Access::Read, holder), kErrorSuccess);
        }

        test::RecordingPlatform recorder;
        // From here to the end of the round the program's file calls pass through the recorder.
        PlatformOverride use(recorder);
        const auto result = test::run_main(patch_main, {"talv-patch"});
        EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
        EXPECT_EQ(result.output, kBanner + c.after_banner) << c.what;
        const auto& calls = recorder.calls();
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "open hackable read-write") != calls.end(),
                  c.hackable_opened)
            << c.what;
        // Zero is right even in the held cases, since the recorder never saw the test's own
        // handle.
        EXPECT_EQ(recorder.open_handles(), 0u) << c.what;
        EXPECT_EQ(recorder.mapped_views(), 0u) << c.what;
        // A missing track has no size to ask for; where there is one, the failed run must leave
        // its length alone.
        if (c.hackable_size != 0) {
            EXPECT_EQ(fs::file_size(tracks / "talvoren02.iso"), c.hackable_size) << c.what;
        }
        // Only the holder of this case; the run's own closes are checked above.
        if (holder != kNoHandle) (void)system_platform().close_handle(holder);
    }
}

}  // namespace
}  // namespace talv
