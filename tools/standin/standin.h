// Builder of a stand-in working folder: the real disc cannot ship, so tests and the demo run on
// a sparse original track holding just the bytes the programs check, its hackable copy, and
// small invented inputs.
//
//   <root>/english-cd/talvoren02.iso.original
//   <root>/english-cd/talvoren02.iso
//   <root>/work/{text,bitmaps,patches,subtitles}/...   (the programs run in <root>/work)
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talv::standin {

inline constexpr std::uint64_t kOriginalTrackSize = 0x15C46000;

// Bytes planted at ISO offsets; everything else of the track reads 0.
class TrackImage {
public:
    void put(std::uint32_t iso, std::span<const std::uint8_t> bytes);
    void put(std::uint32_t iso, std::initializer_list<std::uint8_t> bytes);
    // A program image region whose first byte holds RAM 0x10000.
    void put_ram(std::uint32_t region_start, std::uint32_t ram,
                 std::initializer_list<std::uint8_t> bytes);
    // Deterministic filler, so copies from the original are visible in the hackable track.
    void fill_pattern(std::uint32_t iso, std::uint32_t count, std::uint32_t seed);

    const std::map<std::uint32_t, std::vector<std::uint8_t>>& chunks() const { return m_chunks; }

private:
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_chunks;  // merged, non-overlapping
};

// The working folder's input files.
class WorkFolder {
public:
    explicit WorkFolder(std::filesystem::path work) : m_work(std::move(work)) {}
    const std::filesystem::path& path() const { return m_work; }
    void write_text(const std::string& relative, std::string_view text) const;
    void write_bytes(const std::string& relative, std::span<const std::uint8_t> bytes) const;

private:
    std::filesystem::path m_work;
};

// One area's share of the stand-in: the bytes its checks read and the inputs it loads.
using Contribution = void (*)(TrackImage& original, const WorkFolder& work);

struct StandinPaths {
    std::filesystem::path root;
    std::filesystem::path work;
    std::filesystem::path original;
    std::filesystem::path hackable;
};

StandinPaths standin_paths(const std::filesystem::path& root);

// Plants every area's bytes, writes both tracks and the inputs. Throws on I/O failure.
StandinPaths build_standin_disc(const std::filesystem::path& root);

// The same, with only the given areas (tests that need a fault of their own).
StandinPaths build_standin_disc(const std::filesystem::path& root,
                                std::span<const Contribution> contributions);

// Every area, in the order they are planted.
std::span<const Contribution> all_contributions();

}  // namespace talv::standin
