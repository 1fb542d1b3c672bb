#include "test_support.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "common/output.h"

namespace talv::test {

namespace {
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
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ScopedCurrentDir::ScopedCurrentDir(const std::filesystem::path& dir)
    : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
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
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::remove(to);
    std::filesystem::copy_file(from, to);
}

std::uint64_t file_hash(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    // Word at a time: the tracks are hundreds of megabytes and tests hash them often.
    std::uint64_t hash = 1469598103934665603ull;
    std::vector<std::uint64_t> buffer((1 << 20) / sizeof(std::uint64_t));
    std::uint64_t total = 0;
    while (file) {
        file.read(reinterpret_cast<char*>(buffer.data()),
                  static_cast<std::streamsize>(buffer.size() * sizeof(std::uint64_t)));
        const auto got = static_cast<std::size_t>(file.gcount());
        total += got;
        const std::size_t words = (got + 7) / 8;
        if (got % 8 != 0) {
            std::memset(reinterpret_cast<char*>(buffer.data()) + got, 0, words * 8 - got);
        }
        for (std::size_t i = 0; i < words; ++i) {
            hash = (hash ^ buffer[i]) * 0x9E3779B97F4A7C15ull;
            hash ^= hash >> 29;
        }
    }
    return hash ^ total;
}

RunResult run_main(int (*entry)(int, const char* const*), const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    OutputCapture capture;
    const int code = entry(static_cast<int>(args.size()), argv.data());
    return {code, capture.take()};
}

}  // namespace talv::test
