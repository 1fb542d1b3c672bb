// A size-limited tmpfs over a test's folder, for real full disks (POSIX, root only: a test
// that cannot mount one skips, saying so).
#pragma once

#if !defined(_WIN32)
#include <sys/mount.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace talv::test {

// Mounts a tmpfs of `size` over folder, holding what folder held, until it goes.
class SmallDisk {
public:
    // keep_outside: a file left where it was, with a link to it in its place.
    SmallDisk(const std::filesystem::path& folder, const char* size, const char* keep_outside = "")
        : m_folder(folder) {
        m_saved = folder.parent_path() / (folder.filename().string() + ".saved");
        std::filesystem::rename(folder, m_saved);
        std::filesystem::create_directory(folder);
        const std::string options = std::string("size=") + size;
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!m_mounted) return;
        for (const auto& entry : std::filesystem::directory_iterator(m_saved)) {
            const std::string from = entry.path().string();
            const std::string to = (folder / entry.path().filename()).string();
            if (entry.path().filename() == keep_outside) {
                std::filesystem::create_symlink(entry.path(), to);
                continue;
            }
            const std::string copy = "cp -a --sparse=always '" + from + "' '" + to + "'";
            m_copied = std::system(copy.c_str()) == 0 && m_copied;
        }
    }
    ~SmallDisk() {
        if (m_mounted) (void)::umount2(m_folder.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        std::filesystem::rename(m_saved, m_folder, ignored);
    }
    bool ready() const { return m_mounted && m_copied; }

    // Fills the disk up to `leave` bytes, with a file of its own.
    void fill(std::uint64_t leave) const {
        const std::string filler = (m_folder / "filler").string();
        const std::string fill = "dd if=/dev/zero of='" + filler + "' bs=4096 2>/dev/null; true";
        (void)std::system(fill.c_str());
        const std::uint64_t size = std::filesystem::file_size(filler);
        std::filesystem::resize_file(filler, size > leave ? size - leave : 0);
    }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_saved;
    bool m_mounted = false;
    bool m_copied = true;
};

}  // namespace talv::test
#endif
