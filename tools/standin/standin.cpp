/*
 * Collects the planted bytes of the track in memory and writes them out as two equal track files
 * beside a working folder. build_standin_disc hands one TrackImage and one WorkFolder to the
 * contributions in turn. Work files reach the disk at once, but the tracks only after the last
 * contribution has returned, so one that throws leaves both tracks unwritten.
 */
#include "standin.h"

#include <fstream>
#include <stdexcept>

#include "contributions.h"

namespace talv::standin {

namespace {

// clang-format off
constexpr Contribution aContributions[] = {
    plant_patch_lists,
    plant_level_dialogue,
    plant_text_inputs,
    plant_ipl_graphics,
    plant_level_screen,
    plant_videos,
};
// clang-format on

void write_track(const std::filesystem::path& path, const TrackImage& image) {
    {
        // Truncating first drops the bytes of an earlier build, so all that no chunk covers reads
        // as zero after the resize.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file) throw std::runtime_error("cannot create " + path.string());
    }
    // Sized first, so the untouched bulk stays a hole on filesystems that allow it.
    std::filesystem::resize_file(path, kOriginalTrackSize);
    // Opened for reading as well, because out alone would truncate the file just sized.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [offset, bytes] : image.chunks()) {
        file.seekp(static_cast<std::streamoff>(offset));
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // Stream errors stick, so this one test covers the open, every seek and every write.
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// Keeps the chunks sorted, disjoint and never touching. With a chunk over 100 to 110, putting 4
// bytes at 108 leaves a single chunk over 100 to 112.
void TrackImage::put(std::uint32_t iso, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (iso + bytes.size() > kOriginalTrackSize) throw std::out_of_range("plant past the track");
    std::uint32_t start = iso;
    std::uint32_t end = iso + static_cast<std::uint32_t>(bytes.size());
    std::vector<std::uint8_t> merged;
    // Merge with every chunk that overlaps or touches [start, end); new bytes win.
    auto it = m_chunks.lower_bound(start);
    // Only the nearest earlier chunk can reach start, as chunks never overlap. One that ends
    // exactly at start is joined too.
    if (it != m_chunks.begin()) {
        auto before = std::prev(it);
        if (before->first + before->second.size() >= start) it = before;
    }
    std::uint32_t merged_start = start;
    std::uint32_t merged_end = end;
    auto first = it;
    for (; it != m_chunks.end() && it->first <= end; ++it) {
        merged_start = std::min(merged_start, it->first);
        merged_end = std::max(merged_end, it->first + static_cast<std::uint32_t>(it->second.size()));
    }
    // The zeros are all overwritten: the joined chunks and the new bytes cover the range without a
    // gap.
    merged.assign(merged_end - merged_start, 0);
    for (auto copy = first; copy != it; ++copy) {
        std::copy(copy->second.begin(), copy->second.end(),
                  merged.begin() + (copy->first - merged_start));
    }
    std::copy(bytes.begin(), bytes.end(), merged.begin() + (start - merged_start));
    // Erased before the insert, since emplace would keep an old chunk that has the same start.
    m_chunks.erase(first, it);
    m_chunks.emplace(merged_start, std::move(merged));
}

void TrackImage::put(std::uint32_t iso, std::initializer_list<std::uint8_t> bytes) {
    put(iso, std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

void TrackImage::put_ram(std::uint32_t region_start, std::uint32_t ram,
                         std::initializer_list<std::uint8_t> bytes) {
    // region_start is the track offset of RAM address 0x10000, so RAM 0x10020 lands 0x20 bytes
    // past it.
    put(region_start + ram - 0x10000, bytes);
}

// The same seed and count give the same bytes on every run; the unsigned arithmetic wraps by
// design.
void TrackImage::fill_pattern(std::uint32_t iso, std::uint32_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    put(iso, bytes);
}

void WorkFolder::write_text(const std::string& relative, std::string_view text) const {
    write_bytes(relative, std::span<const std::uint8_t>(
                              reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void WorkFolder::write_bytes(const std::string& relative,
                             std::span<const std::uint8_t> bytes) const {
    const std::filesystem::path path = m_work / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

StandinPaths standin_paths(const std::filesystem::path& root) {
    return {root, root / "work", root / "english-cd" / "talvoren02.iso.original",
            root / "english-cd" / "talvoren02.iso"};
}

std::span<const Contribution> all_contributions() { return aContributions; }

StandinPaths build_standin_disc(const std::filesystem::path& root) {
    return build_standin_disc(root, all_contributions());
}

StandinPaths build_standin_disc(const std::filesystem::path& root,
                                std::span<const Contribution> contributions) {
    const StandinPaths paths = standin_paths(root);
    std::filesystem::create_directories(paths.original.parent_path());
    for (const char* folder : {"text", "bitmaps", "patches", "subtitles"}) {
        std::filesystem::create_directories(paths.work / folder);
    }
    TrackImage original;
    const WorkFolder work(paths.work);
    // Order matters: a later plant overwrites an earlier one at the same offset, and a
    // contribution may look at what is already there and keep it.
    for (Contribution contribute : contributions) contribute(original, work);
    // The hackable track starts out as a byte copy of the original.
    write_track(paths.original, original);
    write_track(paths.hackable, original);
    return paths;
}

}  // namespace talv::standin
