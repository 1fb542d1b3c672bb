// The file holders of common/: MappedFile (a file held read-only with its mapping, whole or
// in windows) and CreatedFile (a file made for writing). Real files through the system
// backend, with a recording or faulting backend in front where a call order or a failure is
// the point.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/created_file.h"
#include "common/mapped_file.h"
#include "common/platform.h"
#include "tests/common/recording_platform.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace talv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Step = MappedFile::Step;

// Each test in a folder of its own, so the recorded calls name files by short relative paths.
class FileHolders : public ::testing::Test {
protected:
    FileHolders() : m_cwd(m_folder.path()) {}

    // True when nothing holds path: an open with no sharing succeeds (and is let go again).
    static bool released(const char* path) {
        Handle file = kNoHandle;
        if (system_platform().open_file(path, Access::Read, file) != kErrorSuccess) return false;
        return system_platform().close_handle(file) == kErrorSuccess;
    }
    static WinError open_code(const char* path) {
        Handle file = kNoHandle;
        const WinError code = system_platform().open_file(path, Access::Read, file);
        if (code == kErrorSuccess) (void)system_platform().close_handle(file);
        return code;
    }

private:
    test::TempDir m_folder;
    test::ScopedCurrentDir m_cwd;
};

// Fails every write with a full disk, or reports the nth close as failed (after it really
// closed, so no test leaves a file held).
class Faults : public DelegatingPlatform {
public:
    bool fail_writes = false;
    int fail_close = 0;
    int writes = 0;
    int closes = 0;

    WinError write_file(Handle file, std::span<const std::uint8_t> bytes) override {
        ++writes;
        if (fail_writes) return kErrorDiskFull;
        return m_inner.write_file(file, bytes);
    }
    WinError close_handle(Handle handle) override {
        ++closes;
        const WinError code = m_inner.close_handle(handle);  // really let go either way
        return closes == fail_close ? kErrorWriteFault : code;
    }
};

const Bytes kContent = {'m', 'i', 'x', 0x00, 0xFF, 0x10, 0x20, 0x30};

enum class Way { Whole, Mapping, SizedMapping };

MappedFile::Opened open_by(MappedFile& file, Way way, const char* path) {
    switch (way) {
        case Way::Whole: return file.open(path);
        case Way::Mapping: return file.open_mapping(path);
        case Way::SizedMapping: return file.open_sized_mapping(path);
    }
    return {};
}

TEST_F(FileHolders, EachWayOfOpeningEndsWithItsStepAndHoldsWhatItSays) {
    test::write_file("content.bin", kContent);
    test::write_file("empty.bin", Bytes{});
    fs::create_directory("folder");
    struct Case {
        const char* what;
        Way way;
        const char* path;
        Step failed;
        WinError code;
        std::uint64_t size;
        bool mapped;
        bool bytes;  // bytes() is the whole content
    };
    // clang-format off
    const Case cases[] = {
        {"whole",                 Way::Whole,        "content.bin", Step::None,    kErrorSuccess,      8, true,  true},
        {"whole, empty",          Way::Whole,        "empty.bin",   Step::BadSize, kErrorSuccess,      0, false, false},
        {"whole, missing",        Way::Whole,        "none.bin",    Step::Open,    kErrorFileNotFound, 0, false, false},
        {"whole, a folder",       Way::Whole,        "folder",      Step::Open,    kErrorAccessDenied, 0, false, false},
        {"mapping",               Way::Mapping,      "content.bin", Step::None,    kErrorSuccess,      0, true,  false},
        {"mapping, empty",        Way::Mapping,      "empty.bin",   Step::Mapping, kErrorFileInvalid,  0, false, false},
        {"mapping, missing",      Way::Mapping,      "none.bin",    Step::Open,    kErrorFileNotFound, 0, false, false},
        {"mapping, a folder",     Way::Mapping,      "folder",      Step::Open,    kErrorAccessDenied, 0, false, false},
        {"sized",                 Way::SizedMapping, "content.bin", Step::None,    kErrorSuccess,      8, true,  false},
        {"sized, empty",          Way::SizedMapping, "empty.bin",   Step::None,    kErrorSuccess,      0, false, false},
        {"sized, missing",        Way::SizedMapping, "none.bin",    Step::Open,    kErrorFileNotFound, 0, false, false},
        {"sized, a folder",       Way::SizedMapping, "folder",      Step::Open,    kErrorAccessDenied, 0, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MappedFile file;
        const MappedFile::Opened opened = open_by(file, c.way, c.path);
        EXPECT_EQ(opened.failed, c.failed);
        EXPECT_EQ(opened.code, c.code);
        EXPECT_EQ(file.size(), c.size);
        EXPECT_EQ(file.is_mapped(), c.mapped);
        if (c.bytes) {
            EXPECT_EQ(Bytes(file.bytes().begin(), file.bytes().end()), kContent);
        } else {
            EXPECT_TRUE(file.bytes().empty());
        }
        // Whatever was opened stays held, with no sharing, until close().
        if (c.failed != Step::Open) {
            EXPECT_EQ(open_code(c.path), kErrorSharingViolation);
        }
        EXPECT_EQ(file.close(), kErrorSuccess);
        EXPECT_FALSE(file.is_mapped());
        EXPECT_EQ(file.size(), 0u);
        if (c.failed != Step::Open) {
            EXPECT_TRUE(released(c.path));
        }
    }
}

// The order the remix and the edition's checks rely on: opened, sized, mapped, viewed; let go
// view first, then the mapping, then the file.
TEST_F(FileHolders, EachWayMakesItsCallsInOrderAndReleasesInReverse) {
    test::write_file("content.bin", kContent);
    struct Case {
        Way way;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {Way::Whole,
         {"open content.bin read", "mapping content.bin max 0x0", "view content.bin 0x0+0x8",
          "unmap content.bin", "close content.bin mapping", "close content.bin"}},
        {Way::Mapping,
         {"open content.bin read", "mapping content.bin max 0x0", "close content.bin mapping",
          "close content.bin"}},
        {Way::SizedMapping,
         {"open content.bin read", "mapping content.bin max 0x0", "close content.bin mapping",
          "close content.bin"}},
    };
    for (const Case& c : cases) {
        test::RecordingPlatform recording;
        PlatformOverride use(recording);
        {
            MappedFile file;
            ASSERT_EQ(open_by(file, c.way, "content.bin").failed, Step::None);
        }  // the destructor is the backstop
        EXPECT_EQ(recording.calls(), c.calls);
        EXPECT_EQ(recording.open_handles(), 0u);
        EXPECT_EQ(recording.mapped_views(), 0u);
    }
}

TEST_F(FileHolders, AFailedCloseIsReportedAndTheRestIsStillLetGo) {
    test::write_file("content.bin", kContent);
    Faults faults;
    faults.fail_close = 1;  // the mapping's
    PlatformOverride use(faults);
    MappedFile file;
    ASSERT_EQ(file.open("content.bin").failed, Step::None);
    EXPECT_EQ(file.close(), kErrorWriteFault);
    EXPECT_EQ(faults.closes, 2);  // the file's close is still made
    EXPECT_TRUE(released("content.bin"));
    EXPECT_EQ(file.close(), kErrorSuccess);  // nothing is left to close twice
    EXPECT_EQ(faults.closes, 2);
}

TEST_F(FileHolders, RangesMapWindowsOfTheMappingAndLetThemGo) {
    const std::uint32_t granularity = system_platform().allocation_granularity();
    Bytes content(std::size_t{3} * granularity);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
    test::write_file("windows.bin", content);
    test::RecordingPlatform recording;
    PlatformOverride use(recording);
    MappedFile file;
    ASSERT_EQ(file.open_sized_mapping("windows.bin").failed, Step::None);
    {
        MappedFile::Range range;
        ASSERT_EQ(range.map(file, granularity, granularity), kErrorSuccess);
        EXPECT_EQ(Bytes(range.bytes().begin(), range.bytes().end()),
                  Bytes(content.begin() + granularity, content.begin() + 2 * granularity));
        // A second map replaces the first; a move hands it over without a second unmap.
        ASSERT_EQ(range.map(file, 2u * granularity, granularity), kErrorSuccess);
        EXPECT_EQ(recording.mapped_views(), 1u);
        MappedFile::Range moved = std::move(range);
        EXPECT_TRUE(range.bytes().empty());
        EXPECT_EQ(moved.bytes().front(), content[2u * granularity]);
        // A start off the granularity is refused, and nothing stays mapped for it.
        MappedFile::Range unaligned;
        EXPECT_EQ(unaligned.map(file, 1, 16), kErrorMappedAlignment);
        EXPECT_TRUE(unaligned.bytes().empty());
        EXPECT_EQ(recording.mapped_views(), 1u);
    }
    EXPECT_EQ(recording.mapped_views(), 0u);
    EXPECT_EQ(file.close(), kErrorSuccess);
    EXPECT_EQ(recording.open_handles(), 0u);
}

TEST_F(FileHolders, AMovedMappedFileKeepsTheFileAndTheSourceHoldsNothing) {
    test::write_file("content.bin", kContent);
    MappedFile target;
    {
        MappedFile source;
        ASSERT_EQ(source.open("content.bin").failed, Step::None);
        target = std::move(source);
        EXPECT_FALSE(source.is_mapped());
        EXPECT_TRUE(source.bytes().empty());
    }  // the source's end lets nothing go
    EXPECT_EQ(open_code("content.bin"), kErrorSharingViolation);
    EXPECT_EQ(Bytes(target.bytes().begin(), target.bytes().end()), kContent);
    EXPECT_EQ(target.close(), kErrorSuccess);
    EXPECT_TRUE(released("content.bin"));
}

#if !defined(_WIN32)
TEST_F(FileHolders, AFifoIsRefusedByEveryWayWithoutWaitingForAWriter) {
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    ::alarm(20);  // a blocked open ends the test program instead of hanging the suite
    for (Way way : {Way::Whole, Way::Mapping, Way::SizedMapping}) {
        MappedFile file;
        const MappedFile::Opened opened = open_by(file, way, "pipe");
        EXPECT_EQ(opened.failed, Step::Open);
        EXPECT_EQ(opened.code, kErrorAccessDenied);
    }
    ::alarm(0);
}
#endif

std::span<const std::uint8_t> part(const Bytes& bytes, std::size_t from, std::size_t count) {
    return std::span<const std::uint8_t>(bytes).subspan(from, count);
}

TEST_F(FileHolders, ACreatedFileIsHeldWhileItLivesAndClosesAtItsEnd) {
    test::write_file("out.vid", Bytes(100, 0xAA));  // emptied by the create
    {
        CreatedFile file;
        ASSERT_EQ(file.create("out.vid"), kErrorSuccess);
        EXPECT_TRUE(file.is_open());
        EXPECT_EQ(open_code("out.vid"), kErrorSharingViolation);
        EXPECT_EQ(file.write(part(kContent, 0, 3)), kErrorSuccess);
        EXPECT_EQ(file.write(part(kContent, 3, 5)), kErrorSuccess);
    }
    EXPECT_TRUE(released("out.vid"));
    EXPECT_EQ(test::read_file("out.vid"), kContent);
}

TEST_F(FileHolders, ACreatedFileReportsEachFailureWithItsCode) {
    fs::create_directory("folder");
    {
        // A failed write is told, and the file is still held until it is closed.
        Faults faults;
        faults.fail_writes = true;
        PlatformOverride use(faults);
        CreatedFile file;
        ASSERT_EQ(file.create("full.vid"), kErrorSuccess);
        EXPECT_EQ(file.write(kContent), kErrorDiskFull);
        EXPECT_TRUE(file.is_open());
        EXPECT_EQ(file.close(), kErrorSuccess);
        EXPECT_EQ(faults.closes, 1);
    }
    {
        // A failed close is told once; nothing is held after it, so nothing is closed twice.
        Faults faults;
        faults.fail_close = 1;
        PlatformOverride use(faults);
        CreatedFile file;
        ASSERT_EQ(file.create("close.vid"), kErrorSuccess);
        EXPECT_EQ(file.write(kContent), kErrorSuccess);
        EXPECT_EQ(file.close(), kErrorWriteFault);
        EXPECT_FALSE(file.is_open());
        EXPECT_EQ(file.close(), kErrorSuccess);
        EXPECT_EQ(faults.closes, 1);
        EXPECT_TRUE(released("close.vid"));
    }
    // A file that cannot be made leaves nothing held, and a write then has no file.
    CreatedFile file;
    EXPECT_EQ(file.create("folder"), kErrorAccessDenied);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.write(kContent), kErrorInvalidHandle);
    EXPECT_EQ(file.close(), kErrorSuccess);
}

TEST_F(FileHolders, ACreatedFileHandsItselfOverByMoveAndLetsAFirstFileGoOnASecondCreate) {
    CreatedFile target;
    {
        CreatedFile source;
        ASSERT_EQ(source.create("first.vid"), kErrorSuccess);
        target = std::move(source);
        EXPECT_FALSE(source.is_open());
    }  // the source's end closes nothing
    EXPECT_EQ(open_code("first.vid"), kErrorSharingViolation);
    EXPECT_EQ(target.write(part(kContent, 0, 4)), kErrorSuccess);
    ASSERT_EQ(target.create("second.vid"), kErrorSuccess);
    EXPECT_TRUE(released("first.vid"));
    EXPECT_EQ(open_code("second.vid"), kErrorSharingViolation);
    EXPECT_EQ(target.close(), kErrorSuccess);
    EXPECT_EQ(test::read_file("first.vid"), Bytes(kContent.begin(), kContent.begin() + 4));
    EXPECT_TRUE(test::read_file("second.vid").empty());
}

}  // namespace
}  // namespace talv
