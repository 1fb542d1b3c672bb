// Times on a CD: a frame is one sector, 75 a second. Cue sheets write them as mm:ss:ff; a data
// sector's header holds the absolute sector number + 150 (the lead-in's two seconds) as
// minute, second and frame in BCD.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talv {

inline constexpr std::uint32_t kFramesPerSecond = 75;
inline constexpr std::uint32_t kSecondsPerMinute = 60;
inline constexpr std::uint32_t kFramesPerMinute = kFramesPerSecond * kSecondsPerMinute;
// A header's address counts from the start of the lead-in's two seconds.
inline constexpr std::uint32_t kAddressOffsetFrames = 2 * kFramesPerSecond;
// 100 minutes: past what any mm:ss:ff with two digits of minutes can say.
inline constexpr std::uint32_t kTimeLimitFrames = 100 * kFramesPerMinute;

// "mm:ss:ff" (each field one or two digits, seconds below 60, frames below 75) as frames;
// none for anything else.
[[nodiscard]] std::optional<std::uint32_t> parse_cue_time(std::string_view text);

// frames as "mm:ss:ff"; frames below kTimeLimitFrames.
[[nodiscard]] std::string cue_time_text(std::uint32_t frames);

// The header address of absolute sector `sector` (below kTimeLimitFrames - 150): minute,
// second, frame of sector + 150, each in BCD.
[[nodiscard]] std::array<std::uint8_t, 3> header_address(std::uint32_t sector);

// The absolute sector a header address names; none when a byte is not BCD or a field is out
// of range (seconds 60 or more, frames 75 or more), or it names a time in the lead-in.
[[nodiscard]] std::optional<std::uint32_t> sector_of_header_address(
    const std::array<std::uint8_t, 3>& address);

}  // namespace talv
