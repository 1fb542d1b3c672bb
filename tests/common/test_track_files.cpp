// The tests' track helpers: the hash gives the same bytes the same value however the file is
// stored and shows any change to a byte, a place or the size; the copy keeps every byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace talv {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSize = (1 << 20) + 3;  // past the reading buffer, a partial last block

// A file of kSize bytes, zero but for the given ones; sparse leaves the zeros as holes.
void make_file(const fs::path& path, const std::vector<std::pair<std::uint64_t, std::uint8_t>>& bytes,
               bool sparse, std::uint64_t size = kSize) {
    if (sparse) {
        test::write_file(path, std::vector<std::uint8_t>{});
        fs::resize_file(path, size);
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        for (const auto& [at, value] : bytes) {
            file.seekp(static_cast<std::streamoff>(at));
            file.put(static_cast<char>(value));
        }
        return;
    }
    std::vector<std::uint8_t> dense(size, 0);
    for (const auto& [at, value] : bytes) dense[at] = value;
    test::write_file(path, dense);
}

TEST(FileHash, SameBytesSameHashAnyChangeShows) {
    test::TempDir folder;
    const std::vector<std::pair<std::uint64_t, std::uint8_t>> base = {{5, 0x11}, {600'000, 0x22}};
    make_file(folder.path() / "dense", base, false);
    make_file(folder.path() / "sparse", base, true);
    const std::uint64_t hash = test::file_hash(folder.path() / "dense");
    EXPECT_EQ(test::file_hash(folder.path() / "sparse"), hash);

    struct Case {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::uint8_t>> bytes;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"a byte where the hole was", {{5, 0x11}, {600'000, 0x22}, {300'000, 0x01}}, kSize},
        {"a byte changed", {{5, 0x11}, {600'000, 0x23}}, kSize},
        {"the last byte set", {{5, 0x11}, {600'000, 0x22}, {kSize - 1, 0x01}}, kSize},
        {"a byte moved one block on", {{5, 0x11}, {600'000 + 4096, 0x22}}, kSize},
        {"a zero byte more", base, kSize + 1},
        {"a zero block more", base, kSize + 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool sparse : {false, true}) {
            const fs::path path = folder.path() / (sparse ? "changed-sparse" : "changed-dense");
            make_file(path, c.bytes, sparse, c.size);
            EXPECT_NE(test::file_hash(path), hash);
        }
    }
}

TEST(ReplaceFile, GivesTheSourcesBytesOverALongerFile) {
    test::TempDir folder;
    const std::vector<std::pair<std::uint64_t, std::uint8_t>> bytes = {
        {0, 0x01}, {4095, 0x02}, {4096, 0x03}, {700'000, 0x04}, {kSize - 1, 0x05}};
    for (const bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "sparse" : "dense");
        const fs::path from = folder.path() / "from";
        const fs::path to = folder.path() / "to";
        make_file(from, bytes, sparse);
        test::write_file(to, std::vector<std::uint8_t>(kSize + 5000, 0xFF));
        test::replace_file(from, to);
        EXPECT_EQ(test::read_file(to), test::read_file(from));
    }
}

}  // namespace
}  // namespace talv
