/*
 * Gives tests their scratch folders, a temporary working directory, whole-file reads and writes,
 * and in-process program runs with captured output. The folder and directory objects undo their
 * work in destructors that swallow errors, while the file helpers report failure by throwing
 * std::runtime_error or a filesystem error. Copying and hashing big tracks share one path:
 * data_extents lists the block-aligned ranges that may hold data, and replace_file and file_hash
 * walk just those in pieces of up to 1 MiB, passing over zero blocks.
 */
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <random>

#include <gtest/gtest.h>
#include <stdexcept>

#include "common/output.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace talv::test {

namespace {
// Keeps names apart when two folders are made within one clock tick of this process; atomic
// because threads may make them at once.
std::atomic<unsigned> g_nTempCounter{0};
}

TempDir::TempDir() {
    const auto base = std::filesystem::temp_directory_path() / "talv-tests";
    std::filesystem::create_directories(base);
    for (;;) {
        const auto candidate =
            base / (std::to_string(static_cast<unsigned long long>(
                        std::chrono::steady_clock::now().time_since_epoch().count())) +
                    "-" + std::to_string(g_nTempCounter++));
        // create_directory returns false when the name is already taken, for instance by another
        // test process, so the loop tries a new name instead of sharing that folder. Other errors
        // throw.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing; what cannot be removed is left
    // behind.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// The old directory is saved before the change. The working directory belongs to the whole
// process, so nested objects must die in reverse order, and a scratch folder should outlive the
// object that entered it, as the member order in TextTest ensures.
ScopedCurrentDir::ScopedCurrentDir(const std::filesystem::path& dir)
    : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

std::vector<std::uint8_t> random_bytes(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    // One draw per byte, keeping its low 8 bits. The standard fixes the mt19937 sequence, so a
    // seed gives the same bytes on every platform, and a shorter run is a prefix of a longer one.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> read_file_range(const std::filesystem::path& path, std::uint64_t offset,
                                          std::size_t count) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    file.seekg(static_cast<std::streamoff>(offset));
    std::vector<std::uint8_t> bytes(count);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // A range past the end is cut, not an error: 5 bytes asked at offset 8 of a 10-byte file give
    // 2.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // A bare file name has no parent, and create_directories must not be handed an empty path.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

namespace {

// Tracks are hashed and copied in blocks of this size; blocks of zeros are skipped.
constexpr std::uint64_t kBlock = 4096;

// Where a file may hold data, in whole hash blocks: on POSIX the holes of a sparse file are
// skipped (SEEK_DATA / SEEK_HOLE); elsewhere the whole file is one extent.
std::vector<std::pair<std::uint64_t, std::uint64_t>> data_extents(
    [[maybe_unused]] const std::filesystem::path& path, std::uint64_t size) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        std::uint64_t at = 0;
        while (at < size) {
            const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
            if (data < 0 && errno == ENXIO) break;  // only a hole is left
            off_t hole = data < 0 ? -1 : ::lseek(fd, data, SEEK_HOLE);
            if (hole < 0) {
                // Holes cannot be found here: read the whole file.
                ::close(fd);
                return {{0, size}};
            }
            // Rounded outwards to whole blocks, but not past the file's end: data at 5000 to 9000
            // becomes 4096 to 12288. file_hash relies on the aligned start for its block numbers.
            const std::uint64_t first = static_cast<std::uint64_t>(data) / kBlock * kBlock;
            const std::uint64_t last = std::min<std::uint64_t>(
                (static_cast<std::uint64_t>(hole) + kBlock - 1) / kBlock * kBlock, size);
            // Rounding can make neighbouring ranges touch or overlap; merging them keeps a block
            // from being visited twice, which would change the hash.
            if (!extents.empty() && extents.back().second >= first) {
                extents.back().second = std::max(extents.back().second, last);
            } else {
                extents.emplace_back(first, last);
            }
            at = static_cast<std::uint64_t>(hole);
        }
        ::close(fd);
        return extents;
    }
#endif
    // Reached where holes are not looked for or the file could not be opened; the caller's own
    // read then reports the failure.
    extents.emplace_back(0, size);
    return extents;
}

}  // namespace

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Taken before the removal, so a missing source throws while the old destination still stands.
    // The two paths must name different files, since the destination is deleted first.
    const std::uint64_t size = std::filesystem::file_size(from);
    std::filesystem::remove(to);
    {
        std::ofstream create(to, std::ios::binary);
        if (!create) throw std::runtime_error("cannot create " + to.string());
    }
    // Sized first and only the data copied, so a sparse track stays sparse: a dense copy
    // writes hundreds of megabytes of zeros to the disk.
    std::filesystem::resize_file(to, size);
    std::ifstream source(from, std::ios::binary);
    // Opened for both in and out because out alone would truncate the file and lose the size just
    // set.
    std::fstream target(to, std::ios::binary | std::ios::in | std::ios::out);
    std::vector<char> buffer(std::size_t{1} << 20);
    for (const auto& [first, last] : data_extents(from, size)) {
        source.seekg(static_cast<std::streamoff>(first));
        for (std::uint64_t at = first; at < last;) {
            const auto want = static_cast<std::streamsize>(
                std::min<std::uint64_t>(last - at, buffer.size()));
            source.read(buffer.data(), want);
            if (source.gcount() != want) {
                throw std::runtime_error("cannot copy " + from.string() + " to " + to.string());
            }
            // Blocks of zeros are left as they are (zeros already), where holes are not known.
            for (std::streamsize block = 0; block < want; block += kBlock) {
                const std::streamsize count = std::min<std::streamsize>(kBlock, want - block);
                const char* bytes = buffer.data() + block;
                if (std::all_of(bytes, bytes + count, [](char c) { return c == 0; })) continue;
                target.seekp(static_cast<std::streamoff>(at) + block);
                target.write(bytes, count);
            }
            if (!target) throw std::runtime_error("cannot write " + to.string());
            at += static_cast<std::uint64_t>(want);
        }
    }
}

std::uint64_t file_hash(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    const std::uint64_t size = std::filesystem::file_size(path);
    // Blocks of zeros are left out (the others carry their places, and the size is mixed in),
    // so the holes of a sparse track are never read: tests hash tracks of hundreds of megabytes
    // often, many at once.
    std::uint64_t hash = 1469598103934665603ull;
    constexpr std::size_t kBlockWords = kBlock / sizeof(std::uint64_t);
    std::vector<std::uint64_t> buffer(256 * kBlockWords);
    for (const auto& [first, last] : data_extents(path, size)) {
        file.seekg(static_cast<std::streamoff>(first));
        for (std::uint64_t at = first; at < last;) {
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(last - at, buffer.size() * sizeof(std::uint64_t)));
            file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(want));
            if (static_cast<std::size_t>(file.gcount()) != want) {
                throw std::runtime_error("cannot read " + path.string());
            }
            const std::size_t blocks = (want + kBlock - 1) / kBlock;
            // Only the piece at the file's end can stop inside a block. With 5000 bytes read,
            // blocks is 2 and 3192 bytes are cleared; otherwise words left from the previous piece
            // would enter the hash.
            std::memset(reinterpret_cast<char*>(buffer.data()) + want, 0, blocks * kBlock - want);
            for (std::size_t block = 0; block < blocks; ++block) {
                const std::uint64_t* words = buffer.data() + block * kBlockWords;
                if (std::all_of(words, words + kBlockWords, [](std::uint64_t w) { return w == 0; })) {
                    continue;
                }
                // The block's number in the file goes in first, so equal data at another place
                // hashes differently: block 3 of the piece at 1 MiB is number 259.
                hash = (hash ^ (at / kBlock + block)) * 0x9E3779B97F4A7C15ull;
                for (std::size_t i = 0; i < kBlockWords; ++i) {
                    hash = (hash ^ words[i]) * 0x9E3779B97F4A7C15ull;
                    // Multiplying carries changes only towards higher bits; this brings them back
                    // down to the low ones.
                    hash ^= hash >> 29;
                }
            }
            at += want;
        }
    }
    // All-zero files of 4096 and 8192 bytes skip every block and differ only through this step.
    return hash ^ size;
}

RunResult run_main(const ProgramEntry& entry, const std::vector<std::string>& args) {
    // The pointers lead into args, whose first entry must be the program's name. The closing null
    // is not counted in argc.
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    OutputCapture capture;
    const int code = entry(static_cast<int>(args.size()), argv.data());
    return {code, capture.take()};
}

}  // namespace talv::test

namespace talv::test {

std::string log_as_printed(const std::filesystem::path& log) {
    const std::vector<std::uint8_t> bytes = read_file(log);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool cr_lf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
#if defined(_WIN32)
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            // ADD_FAILURE marks the test failed but goes on, so the caller still gets the whole
            // text to compare.
            ADD_FAILURE() << log << ": a line ends in LF alone at byte " << i;
        }
        // Only the CR of a pair is dropped; a lone CR stays in the text.
        if (cr_lf) continue;
#else
        if (cr_lf) ADD_FAILURE() << log << ": a line ends in CR LF at byte " << i;
#endif
        text += static_cast<char>(bytes[i]);
    }
    return text;
}

}  // namespace talv::test
