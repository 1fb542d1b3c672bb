// A file held read-only through the platform seam (no sharing) with a mapping of it whole: the
// remixer's MIX files, the tracks talv-edition checks and compares. Either with a view of the
// whole file (open) or with the mapping alone, for a caller that maps its own windows of it
// (open_mapping, open_sized_mapping, Range). Move-only; releases what it holds when it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform.h"
#include "track_pair.h"

namespace talv {

class MappedFile {
public:
    // Which call of an open failed, so the caller can print its own message for it.
    enum class Step { None, Open, Size, BadSize, Mapping, View };

    // What an open gives back: the failed step and its code (0 for BadSize: a size of 0 or not
    // below 4 GiB), or Step::None with 0.
    struct Opened {
        Step failed = Step::None;
        WinError code = kErrorSuccess;
    };

    // A read-only view of part of a file held by open_sized_mapping or open_mapping, unmapped
    // when it goes (nothing to flush). Move-only.
    class Range {
    public:
        Range() = default;
        ~Range() { release(); }
        Range(Range&& other) noexcept;
        Range& operator=(Range&& other) noexcept;
        Range(const Range&) = delete;
        Range& operator=(const Range&) = delete;

        // Maps length bytes of file from offset, a multiple of the allocation granularity, in
        // place of what this range held. Prints nothing; on failure nothing is mapped.
        [[nodiscard]] WinError map(const MappedFile& file, std::uint64_t offset,
                                   std::size_t length);
        std::span<const std::uint8_t> bytes() const { return {m_view, m_length}; }

    private:
        // Read-only: a failed unmap loses nothing.
        void release();

        std::uint8_t* m_view = nullptr;
        std::size_t m_length = 0;
    };

    MappedFile() = default;
    // The backstop; a run that checks the result calls close() itself.
    ~MappedFile() { (void)close(); }
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens (no sharing), sizes, maps and views the whole file. What was opened before a
    // failure stays held until close().
    [[nodiscard]] Opened open(const char* path);

    // Opens (no sharing) and maps the whole file, with no view and without sizing it first:
    // an empty file fails at the mapping. What was opened before a failure stays held.
    [[nodiscard]] Opened open_mapping(const char* path);

    // Opens (no sharing), sizes and maps the whole file, with no view. An empty file is held
    // without a mapping, as none can be made of it and nothing is left to map.
    [[nodiscard]] Opened open_sized_mapping(const char* path);

    // open() and open_mapping() over a file the caller holds (Platform::hold_file) instead of
    // one opened by name: the same steps after the open, and close() leaves the file open.
    [[nodiscard]] Opened open_held(Handle file);
    [[nodiscard]] Opened open_held_mapping(Handle file);

    // The whole file's bytes after open(); empty otherwise.
    std::span<const std::uint8_t> bytes() const {
        return {m_view.region(), m_view.region_length()};
    }
    // The size that open() or open_sized_mapping() took; 0 after open_mapping().
    std::uint64_t size() const { return m_size; }
    Handle mapping() const { return m_mapping; }
    // The open file, for reads beside the view (Platform::read_at).
    Handle file() const { return m_file; }
    bool is_mapped() const { return m_mapping != kNoHandle; }

    // Unmaps the view, closes the mapping, closes the file; returns the first failing code.
    [[nodiscard]] WinError close();

private:
    // Opens the file, after letting go of what was held before.
    [[nodiscard]] Opened open_file(const char* path);
    // Maps the whole of the open file.
    [[nodiscard]] Opened create_mapping();
    // Sizes, maps and views the open file whole.
    [[nodiscard]] Opened view_whole();
    // Takes a held file in place of what was held before.
    void borrow(Handle file);

    Handle m_file = kNoHandle;
    bool m_borrowed = false;  // the file is the caller's: close() leaves it open
    Handle m_mapping = kNoHandle;
    std::uint64_t m_size = 0;
    TrackView m_view;
};

}  // namespace talv
