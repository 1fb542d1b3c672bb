// A fault in a mapped view on a real file system that runs out of room ends the process with
// its words and Windows code instead of a signal. Each case runs in a child process, on a
// volume of its own (root only: it mounts; skipped, with the reason, where it cannot).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/output.h"
#include "common/platform.h"
#include "common/view_fault.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace talv {
namespace {

namespace fs = std::filesystem;

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string text_of(const std::string& path) {
    const std::vector<std::uint8_t> bytes = test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// A mounted volume, unmounted (and its loop device let go) on every way out.
struct Volume {
    std::string mount_point;
    std::string device;
    bool mounted = false;
    ~Volume() {
        if (mounted) shell("umount '" + mount_point + "'");
        if (!device.empty()) shell("losetup -d '" + device + "'");
    }
};

// Fills the volume of path with a file of its own until at most `left` bytes stay free.
void fill_volume(const std::string& mount_point, std::uint64_t left) {
    struct statvfs info {};
    ASSERT_EQ(::statvfs(mount_point.c_str(), &info), 0);
    const std::uint64_t free_bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    if (free_bytes <= left) return;
    const int fd = ::open((mount_point + "/fill.bin").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<std::uint8_t> block(0x10000, 0xEE);
    std::uint64_t to_write = free_bytes - left;
    while (to_write > 0) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(to_write, block.size()));
        const ssize_t done = ::write(fd, block.data(), count);
        if (done <= 0) break;
        to_write -= static_cast<std::uint64_t>(done);
    }
    ::fsync(fd);
    ::close(fd);
}

class ViewFaults : public ::testing::Test {
protected:
    // In a child whose standard output goes to a file: opens path, maps all of it and touches
    // every page (a store when store, else a load), with last words registered that say so.
    test::ChildExit touch_every_page(const std::string& path, Access access, bool store) {
        return test::in_child([&] {
            if (std::freopen(output.c_str(), "w", stdout) == nullptr) return 200u;
            Platform& os = system_platform();
            const ViewFaultHook last_words([] { out_printf("Last words.\n"); });
            Handle file = kNoHandle;
            Handle mapping = kNoHandle;
            std::uint8_t* view = nullptr;
            if (WinError code = os.open_file(path.c_str(), access, file)) return 100u + code;
            if (WinError code = os.create_mapping(file, access, 0, mapping)) return 100u + code;
            std::uint64_t size = 0;
            (void)os.get_file_size(file, size);
            if (WinError code = os.map_view(mapping, access, 0, static_cast<std::size_t>(size),
                                            view)) {
                out_printf("map_view: %u\n", code);
                out_flush();
                return code;
            }
            unsigned sum = 0;
            for (std::uint64_t at = 0; at < size; at += 4096) {
                if (store) {
                    view[at] = 0x5A;
                } else {
                    sum += *static_cast<volatile std::uint8_t*>(view + at);
                }
            }
            out_printf("Every page touched (%u).\n", sum);
            out_flush();
            return 0u;
        });
    }

    test::TempDir folder;
    const std::string output = (folder.path() / "out.txt").string();
    const std::string mount_point = (folder.path() / "mnt").string();
};

// A file cut short under its view, on any volume: the fault's words reach standard output past
// the captures open at it (a check holding a file's words), after the words a run held back and
// before its last words.
TEST_F(ViewFaults, AFaultsWordsGoPastOpenCapturesBetweenHeldWordsAndLastWords) {
    const std::string path = (folder.path() / "cut.bin").string();
    test::write_file(path, std::vector<std::uint8_t>(0x10000, 0x11));
    const test::ChildExit end = test::in_child([&] {
        if (std::freopen(output.c_str(), "w", stdout) == nullptr) return 200u;
        OutputCapture held;
        out_printf("Held words.\n");
        const ViewFaultHook in_order(
            [&held] {
                const std::string words = held.end();
                out_write(words);
            },
            ViewFaultHook::When::BeforeFaultWords);
        const ViewFaultHook last_words([] { out_printf("Last words.\n"); });
        Platform& os = system_platform();
        Handle file = kNoHandle;
        Handle mapping = kNoHandle;
        std::uint8_t* view = nullptr;
        if (os.open_file(path.c_str(), Access::Read, file) ||
            os.create_mapping(file, Access::Read, 0, mapping) ||
            os.map_view(mapping, Access::Read, 0, 0x10000, view)) {
            return 201u;
        }
        const OutputCapture inner;  // never read: the process ends inside it
        out_printf("Inner words.\n");
        fs::resize_file(path, 0);
        return static_cast<unsigned>(*static_cast<volatile std::uint8_t*>(view + 0x2000));
    });
    ASSERT_TRUE(end.exited) << "signal " << end.status;
    EXPECT_EQ(end.status, static_cast<int>(kErrorIoDevice) & 0xFF);  // as an exit status keeps it
    EXPECT_EQ(text_of(output),
              "Held words.\nA view of \"" + path +
                  "\" failed at offset 0x00002000: the file could not be read or written "
                  "(Windows error " +
                  std::to_string(kErrorIoDevice) + ")!\nAborting!\nLast words.\n");
}

// Reading a hole of a sparse file on a full tmpfs needs a page the volume has not got: the
// read ends the process with 112 and words that name the file, the last words after them.
TEST_F(ViewFaults, AHoleReadOnAFullTmpfsEndsWithDiskFull) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
    fs::create_directories(mount_point);
    Volume volume{mount_point, {}};
    if (!shell("mount -t tmpfs -o size=1m tmpfs '" + mount_point + "' 2>/dev/null")) {
        GTEST_SKIP() << "a tmpfs could not be mounted here";
    }
    volume.mounted = true;
    const std::string sparse = mount_point + "/original.iso";
    test::write_file(sparse, std::vector<std::uint8_t>{});
    fs::resize_file(sparse, 0x400000);
    fill_volume(mount_point, 0);

    const test::ChildExit end = touch_every_page(sparse, Access::Read, false);
    ASSERT_TRUE(end.exited) << "ended by signal " << end.status;
    EXPECT_EQ(end.status, static_cast<int>(kErrorDiskFull));
    const std::string text = text_of(output);
    EXPECT_EQ(text.find("A view of \"" + sparse + "\" failed at offset 0x"), 0u) << text;
    EXPECT_NE(text.find(": the disk is full (Windows error 112)!\nAborting!\nLast words.\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Every page touched"), std::string::npos) << text;
}

// A nearly full ext3 volume (no fallocate, so map_view reserves by writing zeros) with a
// sparse track: the reservation fails at map_view with 112 when the hole is larger than the
// room, and when it fits, stores into every page of the view then reach the disk.
TEST_F(ViewFaults, ANearlyFullExt3VolumeReservesBeforeTheStores) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a loop device and a mount";
    if (!shell("command -v mkfs.ext3 >/dev/null && command -v losetup >/dev/null")) {
        GTEST_SKIP() << "needs mkfs.ext3 and losetup";
    }
    const std::string image = (folder.path() / "ext3.img").string();
    fs::create_directories(mount_point);
    test::write_file(image, std::vector<std::uint8_t>{});
    fs::resize_file(image, 32 << 20);
    ASSERT_TRUE(shell("mkfs.ext3 -q -F -m 0 '" + image + "' >/dev/null 2>&1"));
    Volume volume{mount_point, {}};
    if (std::FILE* pipe = ::popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r")) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, pipe) != nullptr) volume.device = line;
        ::pclose(pipe);
    }
    while (!volume.device.empty() && std::isspace(static_cast<unsigned char>(volume.device.back()))) {
        volume.device.pop_back();
    }
    if (volume.device.empty()) GTEST_SKIP() << "no loop device could be set up";
    if (!shell("mount -t ext3 '" + volume.device + "' '" + mount_point + "' 2>/dev/null")) {
        GTEST_SKIP() << "the ext3 volume could not be mounted";
    }
    volume.mounted = true;
    const std::string big = mount_point + "/big.iso";
    const std::string small = mount_point + "/small.iso";
    for (const std::string& path : {big, small}) test::write_file(path, std::vector<std::uint8_t>{});
    fs::resize_file(big, 0x800000);
    fs::resize_file(small, 0x100000);
    fill_volume(mount_point, 0x300000);

    test::ChildExit end = touch_every_page(big, Access::ReadWrite, true);
    ASSERT_TRUE(end.exited) << "ended by signal " << end.status;
    EXPECT_EQ(end.status, static_cast<int>(kErrorDiskFull)) << text_of(output);
    EXPECT_EQ(text_of(output), "map_view: 112\n");

    fs::resize_file(big, 0);  // room again for the small one
    end = touch_every_page(small, Access::ReadWrite, true);
    ASSERT_TRUE(end.exited) << "ended by signal " << end.status;
    EXPECT_EQ(end.status, 0) << text_of(output);
    EXPECT_EQ(test::read_file_range(small, 0xFF000, 1), std::vector<std::uint8_t>{0x5A});
}

}  // namespace
}  // namespace talv

#else

namespace talv {
namespace {

namespace fs = std::filesystem;

// Under Wine, a folder on a full size-limited tmpfs (mounted by whoever runs the test, who
// names it in TALV_FULL_VOLUME): reading a hole of a sparse file there faults, and the
// process ends with 112 and its words instead of an unhandled page fault.
TEST(ViewFaults, AHoleReadOnAFullVolumeEndsWithDiskFull) {
    const char* volume = std::getenv("TALV_FULL_VOLUME");
    if (volume == nullptr) {
        GTEST_SKIP() << "set TALV_FULL_VOLUME to a folder on a full tmpfs (needs a mount)";
    }
    const std::string sparse = (fs::path(volume) / "original.iso").string();
    const std::string output = (fs::path(volume) / ".." / "view-fault-out.txt").string();
    ASSERT_TRUE(fs::exists(sparse)) << "put a sparse original.iso there first";
    EXPECT_EXIT(
        {
            if (std::freopen(output.c_str(), "wb", stdout) == nullptr) std::exit(200);
            const ViewFaultHook last_words([] { out_printf("Last words.\n"); });
            Platform& os = system_platform();
            Handle file = kNoHandle;
            Handle mapping = kNoHandle;
            std::uint8_t* view = nullptr;
            std::uint64_t size = 0;
            if (os.open_file(sparse.c_str(), Access::Read, file) ||
                os.get_file_size(file, size) ||
                os.create_mapping(file, Access::Read, 0, mapping) ||
                os.map_view(mapping, Access::Read, 0, static_cast<std::size_t>(size), view)) {
                std::exit(201);
            }
            unsigned sum = 0;
            for (std::uint64_t at = 0; at < size; at += 4096) {
                sum += *static_cast<volatile std::uint8_t*>(view + at);
            }
            std::exit(static_cast<int>(sum & 0x7F));
        },
        ::testing::ExitedWithCode(static_cast<int>(kErrorDiskFull)), "");
    const std::vector<std::uint8_t> bytes = test::read_file(output);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("original.iso\" failed at offset 0x"), std::string::npos) << text;
    EXPECT_NE(text.find(": the disk is full (Windows error 112)!\nAborting!\nLast words.\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace talv
#endif
