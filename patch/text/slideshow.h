// Slide-show compiler: slide-show scripts into one image of a script table, a message
// pointer table and message data, built in a zeroed buffer and copied out whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "message_lines.h"
#include "patch/patch_run.h"

namespace talv {

inline constexpr std::uint32_t kIntroSlideShowRam = 0x40000;  // handler's destination and base
inline constexpr std::size_t kIntroSlideShowSize = 0x20000;
inline constexpr std::uint32_t kIplSlideShowRam = 0xB000;
inline constexpr std::size_t kIplSlideShowSize = 512;       // offsets 0x3000 to 0x31FF of the IPL
inline constexpr std::size_t kIntroSlideShowMessages = 2031;  // pointer entries less the closing 0
inline constexpr std::size_t kIplSlideShowMessages = 14;
inline constexpr std::size_t kIntroSlideShowDataAt = 0x2000;  // message data, to the buffer's end
inline constexpr std::size_t kIplSlideShowDataAt = 0x40;
inline constexpr std::int32_t kSlideShowMaxNameLength = 21;   // the message says 24
inline constexpr std::int32_t kSlideShowLineWarnLength = kMessageLineWarnLength;
inline constexpr std::int32_t kSlideShowMaxDelay = 255;       // pre-message and EOL delays

// The intro's ten scripts, compiled in this order into one buffer; the IPL's slide show is the
// second of them, compiled alone.
inline constexpr const char* aIntroScripts[] = {
    "text/intro_s0.txt", "text/intro_s1.txt", "text/intro_s2.txt", "text/intro_s3.txt",
    "text/intro_s4.txt", "text/intro_s5.txt", "text/intro_s6.txt", "text/intro_s7.txt",
    "text/intro_s8.txt", "text/intro_s9.txt",
};
inline constexpr const char* kIplScript = aIntroScripts[1];

// The run's slide-show image (run.slideshow) is valid only while one of the two uses runs.

// Compiles "text/intro_s1.txt" alone for the IPL area and copies the used bytes to the start
// of destination (offset 0x3000 of the IPL area; it must offer the 512 bytes up to the patch,
// or it is refused with a message). Nothing is copied on failure.
[[nodiscard]] bool read_ipl_slideshow(PatchRun& run, std::span<std::uint8_t> destination);

// Compiles one script at the cursors of the run's image, printing the "Processing" line when
// asked. Every byte stays inside its table or the buffer; on success adds 1 to the run's
// text-group counter.
[[nodiscard]] bool read_slideshow_file(PatchRun& run, const char* path, bool processing_line);

// The intro scripts' buffer and cursors as read_intro_slideshow sets them up, so the input check
// can compile the ten scripts one at a time; prints the allocation message on failure.
[[nodiscard]] bool setup_intro_slideshow_buffer(SlideShowImage& image);

// Frees the image's buffer (if any) and clears every cursor.
void release_slideshow_buffer(SlideShowImage& image);

// The image's buffer, freed on every way out of a use.
class SlideShowBufferGuard {
public:
    explicit SlideShowBufferGuard(SlideShowImage& image) : m_image(image) {}
    ~SlideShowBufferGuard() { release_slideshow_buffer(m_image); }
    SlideShowBufferGuard(const SlideShowBufferGuard&) = delete;
    SlideShowBufferGuard& operator=(const SlideShowBufferGuard&) = delete;

private:
    SlideShowImage& m_image;
};

// The handler read_intro_slideshow is declared in patch/handlers.h.

}  // namespace talv
