// Shared by the text compiler fuzz targets: a private working folder, the input written as a
// script file, guarded destinations, and the rule that a failed compile prints one message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string.h>  // strdup
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/output.h"

namespace talv::fuzz {

[[noreturn]] inline void fail(const char* what, const std::string& output = {}) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n--- output ---\n%s\n", what, output.c_str());
    std::abort();
}

// The compilers open fixed relative paths, so the target works in a folder of its own; corpus
// and artifact paths given relative to where it was started must keep pointing there. Called
// from LLVMFuzzerInitialize, before libFuzzer reads its arguments.
inline void make_fuzzer_paths_absolute(int* argc, char*** argv) {
    static constexpr const char* aPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=",
                                                 "-dict="};
    for (int i = 1; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        std::string flag;
        if (arg.empty()) continue;
        if (arg[0] == '-') {
            for (const char* f : aPathFlags) {
                if (arg.rfind(f, 0) == 0) flag = f;
            }
            if (flag.empty()) continue;
            arg.erase(0, flag.size());
        }
        std::string absolute = flag + std::filesystem::absolute(arg).string();
        // A trailing separator of a prefix is part of its meaning.
        if (!arg.empty() && arg.back() == '/' && absolute.back() != '/') absolute += '/';
        (*argv)[i] = strdup(absolute.c_str());  // lives as long as the process
    }
}

// Moves into a fresh folder with text/ in it (once per process, on the first input).
inline void enter_work_folder() {
    static bool entered = false;
    if (entered) return;
    std::random_device random;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("talv-fuzz-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir / "text");
    std::filesystem::current_path(dir);
    entered = true;
}

inline void write_script(const char* path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) fail("cannot write the script file");
    if (size != 0 && std::fwrite(data, 1, size, file) != size) fail("short write");
    std::fclose(file);
}

// A destination with guard bytes on both sides.
class Guarded {
public:
    static constexpr std::size_t kGuard = 256;
    static constexpr std::uint8_t kGuardByte = 0xA5;
    Guarded(std::size_t size, std::uint8_t fill) : m_bytes(size + 2 * kGuard, kGuardByte), m_size(size) {
        std::memset(m_bytes.data() + kGuard, fill, size);
    }
    std::uint8_t* data() { return m_bytes.data() + kGuard; }
    std::size_t size() const { return m_size; }
    void check(const std::string& output) const {
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (m_bytes[i] != kGuardByte) fail("guard byte before the destination changed", output);
            if (m_bytes[kGuard + m_size + i] != kGuardByte) fail("guard byte after the destination changed", output);
        }
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_size;
};

// Skips the over-long-line warnings (two lines each, the second quoting the text) and
// "Processing" lines at the front of output; returns what follows.
inline std::string_view after_warnings(std::string_view output) {
    static constexpr std::string_view kLong = "Message string too long (max 32) at line line ";
    static constexpr std::string_view kProcessing = "Processing \"";
    for (;;) {
        if (output.substr(0, kProcessing.size()) == kProcessing) {
            const std::size_t end = output.find('\n');
            if (end == std::string_view::npos) fail("unterminated Processing line", std::string(output));
            output.remove_prefix(end + 1);
            continue;
        }
        if (output.substr(0, kLong.size()) != kLong) return output;
        const std::size_t first_end = output.find("!\nAborting!\n");
        if (first_end == std::string_view::npos) fail("malformed warning", std::string(output));
        output.remove_prefix(first_end + 12);
        // "%d long \"%.*s\"\n"
        char* digits_end = nullptr;
        const std::string head(output.substr(0, 16));
        const long length = std::strtol(head.c_str(), &digits_end, 10);
        const std::size_t digits = static_cast<std::size_t>(digits_end - head.c_str());
        if (length <= 32 || output.substr(digits, 7) != " long \"") fail("malformed warning", std::string(output));
        // The quoted text stops early at a 0 byte (printf's %.*s); it never holds a line break.
        const std::size_t text_start = digits + 7;
        const std::size_t text_end = output.find("\"\n", text_start);
        if (text_end == std::string_view::npos ||
            text_end - text_start > static_cast<std::size_t>(length)) {
            fail("malformed warning", std::string(output));
        }
        output.remove_prefix(text_end + 2);
    }
}

inline std::size_t count_of(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// After the warnings: a failure leaves exactly one message, a success none.
inline void check_messages(bool ok, const std::string& output) {
    const std::string_view rest = after_warnings(output);
    const std::size_t ends = count_of(rest, "Aborting!\n") + count_of(rest, " ... aborting!\n");
    if (ok) {
        if (!rest.empty()) fail("a successful compile printed a message", output);
        return;
    }
    if (ends != 1) fail("a failed compile did not print exactly one message", output);
    const bool at_end = rest.size() >= 10 && (rest.substr(rest.size() - 10) == "Aborting!\n" ||
                                              rest.substr(rest.size() - 10) == "aborting!\n");
    if (!at_end) fail("the failure message is not the last output", output);
}

}  // namespace talv::fuzz
