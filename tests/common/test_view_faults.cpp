// A fault in a mapped view on a real file system that runs out of room ends the process with
// its words and code instead of a signal, on whichever thread it comes, with the registered
// files removed and said so. Each case runs in a child process, on a volume of its own (root
// only: it mounts; skipped, with the reason, where it cannot).
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/created_file.h"
#include "common/fault_registry.h"
#include "common/output.h"
#include "common/platform.h"
#include "common/view_fault.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace talv {
namespace {

// A slot's text: whole while it fits (one byte stays for the end), else cut with "..." so a
// reader sees it was cut. Two words hold 15 characters.
TEST(ViewFaultSlots, TextIsKeptWholeWhileItFitsAndCutWithDotsPastThat) {
    struct Case {
        const char* text;
        const char* kept;
    };
    // clang-format off
    const Case cases[] = {
        {"",                  ""},
        {"abc",               "abc"},
        {"fifteen chars..",   "fifteen chars.."},
        {"sixteen chars!!!",  "sixteen char..."},
        {"a much longer path than that", "a much longe..."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::atomic<std::uint64_t> words[2];
        words[0] = ~std::uint64_t{0};  // every byte is written, the old ones too
        words[1] = ~std::uint64_t{0};
        fault::store_text(words, 2, c.text, std::strlen(c.text));
        char back[16];
        fault::load_text(words, 2, back);
        EXPECT_STREQ(back, c.kept);
    }
}

}  // namespace
}  // namespace talv

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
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
        // Lazily when busy: a child's files may be let go a moment after it ended.
        if (mounted) {
            shell("umount '" + mount_point + "' 2>/dev/null || umount -l '" + mount_point + "'");
        }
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

// A view of a whole file, mapped through the system backend and left as the process ends.
std::uint8_t* map_whole(const std::string& path, Access access, std::uint64_t& size) {
    Platform& os = system_platform();
    Handle file = kNoHandle;
    Handle mapping = kNoHandle;
    std::uint8_t* view = nullptr;
    if (os.open_file(path.c_str(), access, file) || os.get_file_size(file, size) ||
        os.create_mapping(file, access, 0, mapping) ||
        os.map_view(mapping, access, 0, static_cast<std::size_t>(size), view)) {
        return nullptr;
    }
    return view;
}

// Reads a byte of every page, as a CRC pass does.
unsigned read_every_page(const std::uint8_t* view, std::uint64_t size) {
    unsigned sum = 0;
    for (std::uint64_t at = 0; at < size; at += 4096) {
        sum += *static_cast<const volatile std::uint8_t*>(view + at);
    }
    return sum;
}

// Waits (up to 10 s) until no process holds path's lock.
bool wait_until_unlocked(const std::string& path) {
    for (int tries = 0; tries < 1000; ++tries) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        if (free) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class ViewFaults : public ::testing::Test {
protected:
    // In a child whose standard output goes to a file: opens path, maps all of it and touches
    // every page (a store when store, else a load), with a file registered to go at a fault.
    test::ChildExit touch_every_page(const std::string& path, Access access, bool store) {
        test::write_file(draft, std::string("draft"));
        return test::in_child([&] {
            if (std::freopen(output.c_str(), "w", stdout) == nullptr) return 200u;
            Platform& os = system_platform();
            const ViewFaultCleanup last_words(draft.c_str(), "Last words.\n");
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

    // A size-limited tmpfs with no room left, holding a sparse file of `size` bytes, whose holes
    // cannot be read in; false (and the test skipped) where none can be mounted.
    bool full_tmpfs_with_sparse_file(std::uint64_t size) {
        if (::geteuid() != 0) {
            skip_reason = "needs root to mount a tmpfs";
            return false;
        }
        fs::create_directories(mount_point);
        if (!shell("mount -t tmpfs -o size=1m tmpfs '" + mount_point + "' 2>/dev/null")) {
            skip_reason = "a tmpfs could not be mounted here";
            return false;
        }
        volume.mount_point = mount_point;
        volume.mounted = true;
        test::write_file(sparse, std::vector<std::uint8_t>{});
        fs::resize_file(sparse, size);
        fill_volume(mount_point, 0);
        return true;
    }

    test::TempDir folder;
    const std::string output = (folder.path() / "out.txt").string();
    const std::string mount_point = (folder.path() / "mnt").string();
    const std::string sparse = mount_point + "/original.iso";
    // A stand-in for a run's draft: registered to go at a fault.
    const std::string draft = (folder.path() / "draft.iso").string();
    Volume volume;
    std::string skip_reason;
};

// A file cut short under its view, on any volume: what was printed before the fault is out
// before its words (though nothing flushed it), the words held in captures open at the fault
// never come, and the registered files go, newest first, each said once it went.
TEST_F(ViewFaults, AFaultsWordsComeAfterWhatWasPrintedAndBeforeTheCleanupsWords) {
    const std::string path = (folder.path() / "cut.bin").string();
    test::write_file(path, std::vector<std::uint8_t>(0x10000, 0x11));
    const std::string older = (folder.path() / "older.bin").string();
    const std::string newer = (folder.path() / "newer.bin").string();
    const std::string ended = (folder.path() / "ended.bin").string();
    for (const std::string& name : {older, newer, ended}) test::write_file(name, std::string("x"));
    const std::string missing = (folder.path() / "missing.bin").string();
    const test::ChildExit end = test::in_child([&] {
        if (std::freopen(output.c_str(), "w", stdout) == nullptr) return 200u;
        out_printf("Printed before.\n");
        const ViewFaultCleanup first(older.c_str(), "Older went.\n");
        { const ViewFaultCleanup gone(ended.c_str(), "Never said.\n"); }
        const ViewFaultCleanup absent(missing.c_str(), "Never said either.\n");
        const ViewFaultCleanup second(newer.c_str(), "Newer went.\n");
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
              "Printed before.\nA view of \"" + path +
                  "\" failed at offset 0x00002000: the file could not be read or written (" +
                  test::kErrorWord + std::to_string(kErrorIoDevice) +
                  ")!\nAborting!\nNewer went.\nOlder went.\n");
    EXPECT_FALSE(fs::exists(older));
    EXPECT_FALSE(fs::exists(newer));
    EXPECT_TRUE(fs::exists(ended));
}

// Reading a hole of a sparse file on a full tmpfs needs a page the volume has not got: the
// read ends the process with 112 and words that name the file, the cleanup's after them.
TEST_F(ViewFaults, AHoleReadOnAFullTmpfsEndsWithDiskFull) {
    if (!full_tmpfs_with_sparse_file(0x400000)) GTEST_SKIP() << skip_reason;
    const test::ChildExit end = touch_every_page(sparse, Access::Read, false);
    ASSERT_TRUE(end.exited) << "ended by signal " << end.status;
    EXPECT_EQ(end.status, static_cast<int>(kErrorDiskFull));
    const std::string text = text_of(output);
    EXPECT_EQ(text.find("A view of \"" + sparse + "\" failed at offset 0x"), 0u) << text;
    EXPECT_NE(text.find(": the disk is full (" + test::kErrorWord +
                        "112)!\nAborting!\nLast words.\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Every page touched"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(draft));
}

// Threads that read views over holes of a full tmpfs file (two of them one view), beside
// threads that map and unmap views and open and close files: whichever faults first ends the
// process with the one message, in the log that was marked to get it too, the draft removed
// and said so; never a crash, in any of many runs.
TEST_F(ViewFaults, AFaultOnAnyOfManyThreadsEndsWithOneMessageEveryTime) {
    static constexpr std::uint64_t kViewBytes = 0x100000;
    if (!full_tmpfs_with_sparse_file(4 * kViewBytes)) GTEST_SKIP() << skip_reason;
    const std::string healthy = (folder.path() / "healthy.bin").string();
    test::write_file(healthy, std::vector<std::uint8_t>(0x40000, 0x22));
    const std::string log = (folder.path() / "edition.log").string();
    const std::string closed_log = (folder.path() / "closed.log").string();
    const std::string draft_words = "The unfinished \"" + draft + "\" was removed.\n";
    constexpr int kRuns = 40;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        test::write_file(draft, std::string("draft"));
        const test::ChildExit end = test::in_child([&] {
            if (std::freopen(output.c_str(), "w", stdout) == nullptr) return 200u;
            Platform& os = system_platform();
            CreatedFile copy;
            CreatedFile closed;
            if (copy.create(log.c_str()) || closed.create(closed_log.c_str()) ||
                !copy_view_fault_words_to(copy.handle()) ||
                !copy_view_fault_words_to(closed.handle()) || closed.close()) {
                return 202u;
            }
            const ViewFaultCleanup removed(draft.c_str(), draft_words);
            Handle file = kNoHandle;
            Handle mapping = kNoHandle;
            if (WinError code = os.open_file(sparse.c_str(), Access::Read, file)) {
                out_printf("open_file: %u\n", code);
                return 201u;
            }
            if (WinError code = os.create_mapping(file, Access::Read, 0, mapping)) {
                out_printf("create_mapping: %u\n", code);
                return 201u;
            }
            std::vector<std::uint8_t*> views(4);
            for (std::size_t i = 0; i < views.size(); ++i) {
                if (os.map_view(mapping, Access::Read, i * kViewBytes, kViewBytes, views[i])) {
                    return 201u;
                }
            }
            std::atomic<bool> go{false};
            std::vector<std::thread> threads;
            // Two threads on the first view, one on each other view.
            for (std::size_t i = 0; i < 5; ++i) {
                const std::uint8_t* view = views[i == 0 ? 0 : i - 1];
                threads.emplace_back([&go, view] {
                    while (!go) {
                    }
                    (void)read_every_page(view, kViewBytes);
                });
            }
            threads.emplace_back([&] {  // views come and go meanwhile
                while (!go) {
                }
                for (;;) {
                    std::uint64_t size = 0;
                    Handle other = kNoHandle;
                    Handle other_mapping = kNoHandle;
                    std::uint8_t* view = nullptr;
                    if (os.open_file(healthy.c_str(), Access::Read, other) == kErrorSuccess) {
                        (void)os.get_file_size(other, size);
                        if (os.create_mapping(other, Access::Read, 0, other_mapping) ==
                                kErrorSuccess &&
                            os.map_view(other_mapping, Access::Read, 0, 0, view) ==
                                kErrorSuccess) {
                            (void)read_every_page(view, size);
                            (void)os.unmap_view(view);
                        }
                        if (other_mapping != kNoHandle) (void)os.close_handle(other_mapping);
                        (void)os.close_handle(other);
                    }
                }
            });
            go = true;
            for (std::thread& thread : threads) thread.join();
            out_printf("No fault.\n");
            return 0u;
        });
        ASSERT_TRUE(end.exited) << "ended by signal " << end.status << "\n" << text_of(output);
        ASSERT_EQ(end.status, static_cast<int>(kErrorDiskFull)) << text_of(output);
        // The system lets the ended child's files go a little after it was reaped (the views'
        // references to them go last): the next run's open must not find the track held.
        ASSERT_TRUE(wait_until_unlocked(sparse));
        const std::string text = text_of(output);
        EXPECT_EQ(text.find("A view of \"" + sparse + "\" failed at offset 0x"), 0u) << text;
        EXPECT_EQ(count_of(text, "A view of"), 1u) << text;
        const std::string ending = ": the disk is full (" + test::kErrorWord +
                                   "112)!\nAborting!\n" + draft_words;
        ASSERT_GE(text.size(), ending.size());
        EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
        EXPECT_EQ(text_of(log), text);
        EXPECT_EQ(text_of(closed_log), "");
        EXPECT_FALSE(fs::exists(draft));
    }
}

// The first fault's handler may take long (standard output a pipe nobody reads yet): a fault
// in a view on another thread meanwhile, a SIGBUS or a SIGSEGV in a view just unmapped, waits
// for its end instead of ending the process with a signal.
TEST_F(ViewFaults, FaultsOnOtherThreadsWaitForTheFirstFaultsEnd) {
    static constexpr std::uint64_t kViewBytes = 0x100000;
    if (!full_tmpfs_with_sparse_file(2 * kViewBytes)) GTEST_SKIP() << skip_reason;
    const std::string healthy = (folder.path() / "healthy.bin").string();
    test::write_file(healthy, std::vector<std::uint8_t>(0x10000, 0x22));
    int printed[2];
    ASSERT_EQ(::pipe(printed), 0);
    int touched[2];
    ASSERT_EQ(::pipe(touched), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(printed[0]);
        ::close(touched[0]);
        // The pipe filled up, so the handler's words wait until the parent reads.
        (void)::fcntl(printed[1], F_SETFL, O_NONBLOCK);
        const std::vector<char> filler(0x1000, 'f');
        while (::write(printed[1], filler.data(), filler.size()) > 0) {
        }
        (void)::fcntl(printed[1], F_SETFL, 0);
        ::dup2(printed[1], STDOUT_FILENO);
        std::uint64_t size = 0;
        std::uint64_t sparse_size = 0;
        std::uint8_t* unmapped = map_whole(healthy, Access::Read, size);
        const std::uint8_t* holes = map_whole(sparse, Access::Read, sparse_size);
        if (unmapped == nullptr || holes == nullptr) ::_exit(201);
        std::thread first([holes] { (void)read_every_page(holes, kViewBytes); });
        while (!fault::claimed()) {
        }
        std::thread second([holes] { (void)read_every_page(holes + kViewBytes, kViewBytes); });
        (void)!::write(touched[1], "t", 1);
        // Touched right after the unmap: nothing maps meanwhile (a new thread's stack could
        // take the range).
        if (system_platform().unmap_view(unmapped) != kErrorSuccess) ::_exit(202);
        (void)*static_cast<volatile const std::uint8_t*>(unmapped);
        ::_exit(203);  // never: the SIGSEGV waits
    }
    ::close(printed[1]);
    ::close(touched[1]);
    char mark = 0;
    ASSERT_EQ(::read(touched[0], &mark, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // both faults under way
    std::string text;
    char buffer[0x10000];
    for (ssize_t count; (count = ::read(printed[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(printed[0]);
    ::close(touched[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(kErrorDiskFull));
    const std::size_t words = text.find("A view of \"" + sparse + "\" failed at offset 0x");
    ASSERT_NE(words, std::string::npos);
    EXPECT_EQ(text.find_first_not_of('f'), words);
    EXPECT_EQ(count_of(text, "A view of"), 1u);
}

// A fault on the thread that claimed the end (in the handler's own work) cannot be handled
// again: it ends the process at once with the claimed code, a SIGSEGV as a SIGBUS.
TEST_F(ViewFaults, AFaultOnTheClaimingThreadEndsAtOnceWithTheCode) {
    const std::string path = (folder.path() / "cut.bin").string();
    test::write_file(path, std::vector<std::uint8_t>(0x10000, 0x11));
    for (const bool in_view : {true, false}) {
        SCOPED_TRACE(in_view ? "a SIGBUS in a view" : "a SIGSEGV outside every view");
        const test::ChildExit end = test::in_child([&] {
            if (std::freopen(output.c_str(), "w", stdout) == nullptr) return 200u;
            std::uint64_t size = 0;
            const std::uint8_t* view = map_whole(path, Access::Read, size);
            if (view == nullptr) return 201u;
            if (!fault::claim(kErrorDiskFull)) return 202u;
            fs::resize_file(path, 0);
            const auto* address =
                in_view ? view + 0x1000 : static_cast<const std::uint8_t*>(nullptr) + 8;
            return static_cast<unsigned>(*static_cast<const volatile std::uint8_t*>(address));
        });
        ASSERT_TRUE(end.exited) << "ended by signal " << end.status;
        EXPECT_EQ(end.status, static_cast<int>(kErrorDiskFull));
        EXPECT_EQ(text_of(output), "");
        test::write_file(path, std::vector<std::uint8_t>(0x10000, 0x11));
    }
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
    Volume ext3{mount_point, {}};
    if (std::FILE* pipe = ::popen(("losetup -f --show '" + image + "' 2>/dev/null").c_str(), "r")) {
        char line[256] = {};
        if (std::fgets(line, sizeof line, pipe) != nullptr) ext3.device = line;
        ::pclose(pipe);
    }
    while (!ext3.device.empty() && std::isspace(static_cast<unsigned char>(ext3.device.back()))) {
        ext3.device.pop_back();
    }
    if (ext3.device.empty()) GTEST_SKIP() << "no loop device could be set up";
    if (!shell("mount -t ext3 '" + ext3.device + "' '" + mount_point + "' 2>/dev/null")) {
        GTEST_SKIP() << "the ext3 volume could not be mounted";
    }
    ext3.mounted = true;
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

std::string text_of(const std::string& path) {
    const std::vector<std::uint8_t> bytes = test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A view of a whole file through the system backend, left as the process ends.
std::uint8_t* map_whole(const std::string& path, Access access, std::uint64_t& size) {
    Platform& os = system_platform();
    Handle file = kNoHandle;
    Handle mapping = kNoHandle;
    std::uint8_t* view = nullptr;
    if (os.open_file(path.c_str(), access, file) || os.get_file_size(file, size) ||
        os.create_mapping(file, access, 0, mapping) ||
        os.map_view(mapping, access, 0, static_cast<std::size_t>(size), view)) {
        return nullptr;
    }
    return view;
}

unsigned read_every_page(const std::uint8_t* view, std::uint64_t size) {
    unsigned sum = 0;
    for (std::uint64_t at = 0; at < size; at += 4096) {
        sum += *static_cast<const volatile std::uint8_t*>(view + at);
    }
    return sum;
}

// A draft open without sharing, with a view of it mapped and being read (as talv-mix holds
// its draft), cannot go by name on Windows: the cleanup marks it through the backend's own
// handle, and it is gone once the process ends, its words said after the fault's; a log marked
// to get them has the same words, with the console's CR LF line ends.
TEST(ViewFaults, AnOpenAndMappedDraftGoesAtAFaultAndTheLogGetsTheWords) {
    // Names the death test's own process (started anew, not forked) finds again.
    const fs::path folder = fs::current_path() / "view-fault-draft-case";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string output = (folder / "out.txt").string();
    const std::string draft = (folder / "draft.iso").string();
    const std::string log = (folder / "edition.log").string();
    test::write_file(draft, std::vector<std::uint8_t>(0x20000, 0x33));
    const std::string words = "The unfinished \"" + draft + "\" was removed.\n";
    EXPECT_EXIT(
        {
            if (std::freopen(output.c_str(), "w", stdout) == nullptr) std::exit(200);
            CreatedFile copy;
            if (copy.create(log.c_str()) || !copy_view_fault_words_to(copy.handle())) {
                std::exit(202);
            }
            const ViewFaultCleanup removed(draft.c_str(), words);
            std::uint64_t size = 0;
            const std::uint8_t* view = map_whole(draft, Access::ReadWrite, size);
            if (view == nullptr) std::exit(201);
            std::thread reader([view, size] {
                for (;;) (void)read_every_page(view, size);
            });
            out_printf("Printed before.\n");
            // What a backend's handler does once it claimed a fault: the claim makes the reader,
            // whose view the cleanup unmaps, wait for the end.
            if (!fault::claim(kErrorIoDevice)) std::exit(203);
            say_view_fault(draft.c_str(), 0x1000, kErrorIoDevice);
            std::_Exit(static_cast<int>(kErrorIoDevice));
        },
        ::testing::ExitedWithCode(static_cast<int>(kErrorIoDevice)), "");
    const std::string expected = "Printed before.\r\nA view of \"" + draft +
                                 "\" failed at offset 0x00001000: the file could not be read or "
                                 "written (Windows error 1117)!\r\nAborting!\r\nThe unfinished \"" +
                                 draft + "\" was removed.\r\n";
    EXPECT_EQ(text_of(output), expected);
    EXPECT_EQ(text_of(log), expected.substr(std::string("Printed before.\r\n").size()));
    EXPECT_FALSE(fs::exists(draft));
    fs::remove_all(folder);
}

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
    const std::string draft = (fs::path(volume) / ".." / "view-fault-draft.txt").string();
    ASSERT_TRUE(fs::exists(sparse)) << "put a sparse original.iso there first";
    test::write_file(draft, std::string("draft"));
    EXPECT_EXIT(
        {
            if (std::freopen(output.c_str(), "w", stdout) == nullptr) std::exit(200);
            const ViewFaultCleanup last_words(draft.c_str(), "Last words.\n");
            std::uint64_t size = 0;
            const std::uint8_t* view = map_whole(sparse, Access::Read, size);
            if (view == nullptr) std::exit(201);
            std::exit(static_cast<int>(read_every_page(view, size) & 0x7F));
        },
        ::testing::ExitedWithCode(static_cast<int>(kErrorDiskFull)), "");
    const std::string text = text_of(output);
    EXPECT_NE(text.find("original.iso\" failed at offset 0x"), std::string::npos) << text;
    EXPECT_NE(text.find(": the disk is full (Windows error 112)!\r\nAborting!\r\nLast words.\r\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(draft));
}

// Under Wine, a folder on a full size-limited tmpfs (mounted by whoever runs the test, who
// names it in TALV_FULL_VOLUME, with a sparse threads.iso): reading its holes faults. Threads
// that read views over holes (two of them one view), beside a draft open and mapped: whichever
// faults first ends the process with 112 and the one message, the draft removed and said so, in
// every one of several runs; never an unhandled page fault.
TEST(ViewFaults, AHoleReadOnAFullVolumeOnAnyOfManyThreadsEndsWithDiskFull) {
    const char* volume = std::getenv("TALV_FULL_VOLUME");
    if (volume == nullptr) {
        GTEST_SKIP() << "set TALV_FULL_VOLUME to a folder on a full tmpfs (needs a mount)";
    }
    static constexpr std::uint64_t kViewBytes = 0x100000;
    // A sparse file of its own: the other case holds original.iso without sharing, perhaps at
    // the same time.
    const std::string sparse = (fs::path(volume) / "threads.iso").string();
    const std::string output = (fs::path(volume) / ".." / "view-fault-threads.txt").string();
    const std::string draft = (fs::path(volume) / ".." / "view-fault-threads.iso").string();
    ASSERT_TRUE(fs::exists(sparse)) << "put a sparse threads.iso there first";
    ASSERT_GE(fs::file_size(sparse), 4 * kViewBytes);
    const std::string words = "The unfinished \"" + draft + "\" was removed.\n";
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        test::write_file(draft, std::vector<std::uint8_t>(0x20000, 0x33));
        EXPECT_EXIT(
            {
                if (std::freopen(output.c_str(), "w", stdout) == nullptr) std::exit(200);
                const ViewFaultCleanup removed(draft.c_str(), words);
                std::uint64_t size = 0;
                const std::uint8_t* draft_view = map_whole(draft, Access::ReadWrite, size);
                Platform& os = system_platform();
                Handle file = kNoHandle;
                Handle mapping = kNoHandle;
                if (draft_view == nullptr ||
                    os.open_file(sparse.c_str(), Access::Read, file) ||
                    os.create_mapping(file, Access::Read, 0, mapping)) {
                    std::exit(201);
                }
                std::vector<std::uint8_t*> views(4);
                for (std::size_t i = 0; i < views.size(); ++i) {
                    if (os.map_view(mapping, Access::Read, i * kViewBytes, kViewBytes,
                                    views[i])) {
                        std::exit(201);
                    }
                }
                std::atomic<bool> go{false};
                std::vector<std::thread> threads;
                threads.emplace_back([&go, draft_view, size] {
                    while (!go) {
                    }
                    for (;;) (void)read_every_page(draft_view, size);
                });
                for (std::size_t i = 0; i < 5; ++i) {
                    const std::uint8_t* view = views[i == 0 ? 0 : i - 1];
                    threads.emplace_back([&go, view] {
                        while (!go) {
                        }
                        (void)read_every_page(view, kViewBytes);
                    });
                }
                go = true;
                for (std::thread& thread : threads) thread.join();
                std::exit(0);
            },
            ::testing::ExitedWithCode(static_cast<int>(kErrorDiskFull)), "");
        const std::string text = text_of(output);
        EXPECT_EQ(text.find("A view of \"" + sparse + "\" failed at offset 0x"), 0u) << text;
        EXPECT_EQ(count_of(text, "A view of"), 1u) << text;
        const std::string ending = ": the disk is full (Windows error 112)!\r\nAborting!\r\n"
                                   "The unfinished \"" + draft + "\" was removed.\r\n";
        ASSERT_GE(text.size(), ending.size()) << text;
        EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
        EXPECT_FALSE(fs::exists(draft));
    }
}

}  // namespace
}  // namespace talv
#endif
