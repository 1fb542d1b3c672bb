// Helpers shared by the tests: scratch folders, the working directory, files as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace talv::test {

// How talv-edition's own lines name a system error code: the word "Windows" only there.
#if defined(_WIN32)
inline const std::string kErrorWord = "Windows error ";
#else
inline const std::string kErrorWord = "error ";
#endif

// edition.log as the console showed it: the log's line ends are CR LF on Windows and LF
// elsewhere (a test fails on any other), and come back as LF.
std::string log_as_printed(const std::filesystem::path& log);

// A fresh folder under the build's temporary area, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Changes the working directory while it lives (the programs use paths relative to it).
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::filesystem::path& dir);
    ~ScopedCurrentDir();
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

private:
    std::filesystem::path m_previous;
};

// Bytes from a seeded generator: the same seed, the same bytes.
std::vector<std::uint8_t> random_bytes(std::size_t count, std::uint32_t seed);

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);
std::vector<std::uint8_t> read_file_range(const std::filesystem::path& path, std::uint64_t offset,
                                          std::size_t count);
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
void write_file(const std::filesystem::path& path, const std::string& text);

// Copies from over to, replacing what is there; the holes of a sparse file stay holes.
void replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Hash of a file's bytes and size, for "byte-identical afterwards" checks on big tracks.
std::uint64_t file_hash(const std::filesystem::path& path);

// The last line of a program's output, its line end included: a run's final word.
inline std::string last_line(const std::string& output) {
    if (output.size() < 2) return output;
    return output.substr(output.rfind('\n', output.size() - 2) + 1);
}

// Runs a program entry in-process with its output captured.
struct RunResult {
    int exit_code;
    std::string output;
};
using ProgramEntry = std::function<int(int, const char* const*)>;
RunResult run_main(const ProgramEntry& entry, const std::vector<std::string>& args);

}  // namespace talv::test
