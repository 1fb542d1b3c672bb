// Slide-show compiler: slide-show scripts into one image of a script table, a message
// pointer table and message data, built in a zeroed buffer and copied out whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "message_lines.h"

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

// Valid only while one of the two uses runs; the buffer is null when none is held.
extern std::uint8_t* g_pSlideShowBuffer;
extern std::uint8_t* g_pSlideShowEnd;          // one past the buffer's last byte
extern std::uint8_t* g_pSlideShowTable;        // next free script table entry
extern std::uint8_t* g_pSlideShowTableEnd;     // one past the script table
extern std::uint8_t* g_pSlideShowPointers;     // next free message pointer entry
extern std::uint8_t* g_pSlideShowPointersEnd;  // one past the pointer table (closing 0 included)
extern std::uint8_t* g_pSlideShowData;         // next free byte of the message data
extern std::uint32_t g_nSlideShowBase;         // RAM address of the buffer's first byte

// Compiles "text/intro_s1.txt" alone for the IPL area and copies the used bytes to the start
// of destination (offset 0x3000 of the IPL area; it must offer the 512 bytes up to the patch,
// or it is refused with a message). Nothing is copied on failure.
bool read_ipl_slideshow(std::span<std::uint8_t> destination);

// Compiles one script at the globals' cursors, printing the "Processing" line when asked.
// Every byte stays inside its table or the buffer; on success adds 1 to the text-group counter.
bool read_slideshow_file(const char* path, bool processing_line);

// The intro scripts' buffer and cursors as read_intro_slideshow sets them up, so the input check
// can compile the ten scripts one at a time; prints the allocation message on failure.
bool setup_intro_slideshow_buffer();

// Frees the buffer (if any) and clears every cursor.
void release_slideshow_buffer();

// The globals' buffer, freed on every way out of a use.
struct SlideShowBufferGuard {
    SlideShowBufferGuard() = default;
    ~SlideShowBufferGuard() { release_slideshow_buffer(); }
    SlideShowBufferGuard(const SlideShowBufferGuard&) = delete;
    SlideShowBufferGuard& operator=(const SlideShowBufferGuard&) = delete;
};

// The handler read_intro_slideshow is declared in patch/driver/handlers.h.

}  // namespace talv
