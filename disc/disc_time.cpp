/*
 * Turns frame counts into cue sheet times and BCD header addresses, and both back again. Reading
 * refuses a field out of range before adding the fields up; writing leaves the range to its
 * caller, and minutes wrap at 100.
 */
#include "disc_time.h"

#include <cstdio>

namespace talv {

namespace {

// One or two decimal digits; none otherwise.
std::optional<std::uint32_t> small_number(std::string_view digits) {
    // Two digits at most keep the value below 100, so the sum cannot overflow.
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// For values up to 99: 59 gives 5 * 16 + 9, which is 0x59.
std::uint8_t bcd(std::uint32_t value) {
    return static_cast<std::uint8_t>(value / 10 * 16 + value % 10);
}

std::optional<std::uint32_t> from_bcd(std::uint8_t byte) {
    const std::uint32_t high = byte >> 4;
    const std::uint32_t low = byte & 0x0F;
    if (high > 9 || low > 9) return std::nullopt;
    return high * 10 + low;
}

}  // namespace

std::optional<std::uint32_t> parse_cue_time(std::string_view text) {
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto minutes = small_number(text.substr(0, first));
    const auto seconds = small_number(text.substr(first + 1, second - first - 1));
    // Takes all that follows the second colon, so a third colon fails as a character that is no
    // digit.
    const auto frames = small_number(text.substr(second + 1));
    if (!minutes || !seconds || !frames) return std::nullopt;
    if (*seconds >= kSecondsPerMinute || *frames >= kFramesPerSecond) return std::nullopt;
    // 01:02:03 gives 4500 + 150 + 3 = 4653.
    return *minutes * kFramesPerMinute + *seconds * kFramesPerSecond + *frames;
}

std::string cue_time_text(std::uint32_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / kFramesPerMinute % 100,
                  frames / kFramesPerSecond % kSecondsPerMinute, frames % kFramesPerSecond);
    return text;
}

std::array<std::uint8_t, 3> header_address(std::uint32_t sector) {
    // Sector 0 becomes frame 150, so its address is 00, 02, 00.
    const std::uint32_t frames = sector + kAddressOffsetFrames;
    return {bcd(frames / kFramesPerMinute % 100),
            bcd(frames / kFramesPerSecond % kSecondsPerMinute), bcd(frames % kFramesPerSecond)};
}

std::optional<std::uint32_t> sector_of_header_address(const std::array<std::uint8_t, 3>& address) {
    const auto minutes = from_bcd(address[0]);
    const auto seconds = from_bcd(address[1]);
    const auto frames = from_bcd(address[2]);
    if (!minutes || !seconds || !frames) return std::nullopt;
    if (*seconds >= kSecondsPerMinute || *frames >= kFramesPerSecond) return std::nullopt;
    const std::uint32_t total = *minutes * kFramesPerMinute + *seconds * kFramesPerSecond + *frames;
    // Without this the unsigned subtraction would wrap to a huge sector.
    if (total < kAddressOffsetFrames) return std::nullopt;
    return total - kAddressOffsetFrames;
}

}  // namespace talv
