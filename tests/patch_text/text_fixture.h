// Shared by the text compiler tests: a scratch working folder with a text/ subfolder, and
// script files written with or without the byte-order mark.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/output.h"
#include "patch/patch_run.h"
#include "tests/support/test_support.h"

namespace talv::test {

inline const std::string kBom = "\xEF\xBB\xBF";

// The UTF-8 mark, then text.
inline std::string utf8(std::string_view text) { return kBom + std::string(text); }

// The same text with every LF turned into CR LF.
inline std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Each test runs in its own folder with text/ in it, on a fresh patch run (options and
// counters at their defaults).
class TextTest : public ::testing::Test {
protected:
    TextTest() : m_cwd(m_dir.path()) {
        std::filesystem::create_directories(m_dir.path() / "text");
    }
    void write(const std::string& relative, const std::string& content) {
        write_file(m_dir.path() / relative, content);
    }
    std::string take_output() { return output.take(); }

    TempDir m_dir;
    ScopedCurrentDir m_cwd;
    OutputCapture output;
    PatchRun run;
};

// A destination with guard bytes on both sides; intact() tells whether any guard changed.
class GuardedBuffer {
public:
    static constexpr std::size_t kGuard = 64;
    static constexpr std::uint8_t kGuardByte = 0xA5;

    explicit GuardedBuffer(std::size_t size, std::uint8_t fill = 0xEE)
        : m_bytes(size + 2 * kGuard, kGuardByte), m_size(size) {
        std::fill(m_bytes.begin() + kGuard, m_bytes.begin() + kGuard + size, fill);
    }
    std::uint8_t* data() { return m_bytes.data() + kGuard; }
    std::size_t size() const { return m_size; }
    std::span<std::uint8_t> span() { return {data(), m_size}; }
    Bytes bytes(std::size_t at, std::size_t count) const {
        return {m_bytes.begin() + kGuard + at, m_bytes.begin() + kGuard + at + count};
    }
    bool intact() const {
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (m_bytes[i] != kGuardByte || m_bytes[kGuard + m_size + i] != kGuardByte) return false;
        }
        return true;
    }

private:
    Bytes m_bytes;
    std::size_t m_size;
};

}  // namespace talv::test
