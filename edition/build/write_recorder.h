// A backend wrapper that notes where the patch run and the remix write one file (the draft of
// the edition): every read-write view of it, every growth of it by a mapping, and a write_file
// to it. With the original's block CRCs, those ranges give the built track's CRC without
// reading it whole again.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/platform.h"
#include "edition/run/track_crc.h"

namespace talv {

class WriteRecorder : public DelegatingPlatform {
public:
    // Notes the writes to the file at `path` (as the programs name it).
    explicit WriteRecorder(Platform& inner, std::string path)
        : DelegatingPlatform(inner), m_path(std::move(path)) {}
    // Notes the writes to the file that `file` holds open read-write (the programs borrow it).
    WriteRecorder(Platform& inner, Handle file) : DelegatingPlatform(inner), m_files{file} {}

    // The ranges written so far; none of them is left out, some may overlap.
    const std::vector<WrittenRange>& written() const { return m_written; }
    // True after a write whose place is not known (write_file at the file's position): every
    // byte must then be read again.
    bool anywhere() const { return m_anywhere; }

    [[nodiscard]] WinError open_file(const char* path, Access access, Handle& file) override;
    [[nodiscard]] WinError write_file(Handle file, std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] WinError create_mapping(Handle file, Access access, std::uint64_t max_size,
                                          Handle& mapping) override;
    [[nodiscard]] WinError map_view(Handle mapping, Access access, std::uint64_t offset,
                                    std::size_t length, std::uint8_t*& view) override;
    [[nodiscard]] WinError close_handle(Handle handle) override;

private:
    std::string m_path;
    std::set<Handle> m_files;     // open handles of the file, read-write
    std::set<Handle> m_mappings;  // read-write mappings of it
    std::vector<WrittenRange> m_written;
    bool m_anywhere = false;
};

}  // namespace talv
