// A stand-in working folder for talv-edition runs, with the tracks that copying the original
// by hand and running talv-patch then talv-mix leaves, for each set of options a test asks.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edition/command_line.h"
#include "tests/edition_check/check_fixture.h"

namespace talv::test {

// What the by-hand way leaves: the track and what the two programs printed.
struct ByHand {
    std::uint64_t hash = 0;
    std::string patch_output;
    std::string mix_output;
};

inline std::string join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word + " ";
    return text;
}

// zlib's CRC32 of a whole file, read in the ordinary way.
inline std::uint32_t file_crc32(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    uLong crc = crc32(0L, Z_NULL, 0);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()),
                    static_cast<uInt>(in.gcount()));
    }
    return static_cast<std::uint32_t>(crc);
}

inline std::string text_of(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

class EditionSuite {
public:
    const CheckDisc standin;  // the stand-in alone: the builds make their own tracks

    const ByHand& by_hand(const std::vector<std::string>& patch_args,
                          const std::vector<std::string>& mix_args) {
        const std::string key = join(patch_args) + "| " + join(mix_args);
        auto it = m_byHand.find(key);
        if (it != m_byHand.end()) return it->second;
        replace_file(standin.paths.original, standin.paths.hackable);
        ByHand made;
        const RunResult patch = standin.patch(patch_args);
        const RunResult mix = standin.mix(mix_args);
        if (patch.exit_code != 0 || mix.exit_code != 0) {
            throw std::runtime_error("by-hand run failed:\n" + patch.output + mix.output);
        }
        made.hash = file_hash(standin.paths.hackable);
        made.patch_output = patch.output;
        made.mix_output = mix.output;
        return m_byHand.emplace(key, made).first->second;
    }

    RunResult run_edition(std::vector<std::string> args) const {
        ScopedCurrentDir cwd(standin.paths.work);
        args.insert(args.begin(), "talv-edition");
        return run_main(edition_main, args);
    }

    std::filesystem::path log_path() const { return standin.paths.work / "edition.log"; }

private:
    std::map<std::string, ByHand> m_byHand;
};

// One stand-in per test suite, shared by its tests: the by-hand tracks take seconds to make.
class EditionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!suite) suite = std::make_unique<EditionSuite>();
    }
    static void TearDownTestSuite() { suite.reset(); }
    static inline std::unique_ptr<EditionSuite> suite;
};

}  // namespace talv::test
