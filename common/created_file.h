// A file made for writing through the platform seam (created, or emptied, with no sharing):
// talv-mix's .vid files. Move-only; closes itself when it goes. A file a run must take back when
// it stops is a DraftFile (draft_file.h).
#pragma once

#include <cstdint>
#include <span>

#include "platform.h"

namespace talv {

class CreatedFile {
public:
    CreatedFile() = default;
    // The backstop; a writer whose close can lose bytes calls close() itself.
    ~CreatedFile() { (void)close(); }
    CreatedFile(CreatedFile&& other) noexcept;
    CreatedFile& operator=(CreatedFile&& other) noexcept;
    CreatedFile(const CreatedFile&) = delete;
    CreatedFile& operator=(const CreatedFile&) = delete;

    // Creates (or empties) path, after closing what was held before. On failure nothing is
    // held.
    [[nodiscard]] WinError create(const char* path);

    // Writes every byte after those written before (kErrorInvalidHandle when nothing is held).
    [[nodiscard]] WinError write(std::span<const std::uint8_t> bytes);

    // Closes the file; a close can be where a full disk shows up. kErrorSuccess when nothing
    // was held. Nothing is held afterwards, whatever the code.
    [[nodiscard]] WinError close();

    bool is_open() const { return m_file != kNoHandle; }
    Handle handle() const { return m_file; }  // kNoHandle when nothing is held

private:
    Handle m_file = kNoHandle;
};

}  // namespace talv
