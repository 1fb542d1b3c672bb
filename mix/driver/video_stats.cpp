/*
 * Turns a video's frame sizes, in bytes, into printed text: one function gives maxima and two
 * histograms, the other a bar chart with one line per 12 frames. Both return nothing and feed a
 * sliding 12-frame sum, one frame at a time from frame 0. Rates are then reduced to steps of 10
 * KB/s and clamped to 180 to 360, so outliers land in the end columns.
 */
#include "video_stats.h"

#include <algorithm>
#include <array>

#include "common/output.h"

namespace talv {

namespace {

constexpr std::uint32_t kFramesPerSecond = 12;
constexpr std::uint32_t kRateStep = 10240;   // 10 KB/s
constexpr std::uint32_t kLowRateStep = 18;   // 180 KB/s
constexpr std::uint32_t kHighRateStep = 36;  // 360 KB/s
constexpr std::uint32_t kLowSizeKb = 12;
constexpr std::uint32_t kHighSizeKb = 30;
// Both histograms share this width: 12 to 30 KB and steps 18 to 36 are 19 values each, so changing
// one range means changing the other.
constexpr int kColumns = 19;

// The byte sum of the last 12 frames; frames before the first count as the first. A ring of
// 16 lets the frame leaving the window be read before the slot is reused.
class RateWindow {
public:
    explicit RateWindow(std::uint32_t first) : m_sum(kFramesPerSecond * first) {
        m_ring.fill(first);
    }

    std::uint32_t advance(std::uint32_t index, std::uint32_t size) {
        // Adding 4 modulo 16 is the same as going back 12: at index 12 this reads slot 0, which
        // holds frame 0. It works only if indexes arrive consecutively from 0.
        m_sum = m_sum - m_ring[(index + 4) % 16] + size;
        m_ring[index % 16] = size;
        return m_sum;
    }

private:
    std::array<std::uint32_t, 16> m_ring{};
    std::uint32_t m_sum;
};

std::uint32_t clamp_step(std::uint64_t step) {
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(step, kLowRateStep, kHighRateStep));
}

void print_rate_scale() {
    for (std::uint32_t rate = 180; rate <= 360; rate += 10)
        out_printf(" %3d", static_cast<int>(rate));
}

void print_percentages(const std::array<std::uint32_t, kColumns>& counters, std::size_t frames) {
    for (std::uint32_t count : counters) {
        // Widened before multiplying so that the product cannot overflow. The division truncates,
        // so a row can add up to less than 100%.
        out_printf(" %2d%%", static_cast<int>(static_cast<std::uint64_t>(count) * 100 / frames));
    }
}

}  // namespace

void print_video_stats(std::span<const std::uint32_t> frame_sizes) {
    // Guards both the read of the first size and the division by the frame count.
    if (frame_sizes.empty()) return;
    RateWindow window(frame_sizes[0]);
    std::uint32_t largest_frame = 0;
    std::uint32_t largest_rate = 0;
    std::array<std::uint32_t, kColumns> size_counters{};
    std::array<std::uint32_t, kColumns> rate_counters{};

    for (std::size_t i = 0; i < frame_sizes.size(); ++i) {
        const std::uint32_t size = frame_sizes[i];
        const std::uint32_t rate = window.advance(static_cast<std::uint32_t>(i), size);
        largest_frame = std::max(largest_frame, size);
        largest_rate = std::max(largest_rate, rate);
        const std::uint64_t kb = (static_cast<std::uint64_t>(size) + 1023) / 1024;
        // Sizes round up to whole KB: 12289 bytes count as 13 KB and go to column 1, while 12288
        // or fewer go to column 0.
        ++size_counters[std::clamp<std::uint64_t>(kb, kLowSizeKb, kHighSizeKb) - kLowSizeKb];
        const std::uint64_t step = (static_cast<std::uint64_t>(rate) + kRateStep - 1) / kRateStep;
        ++rate_counters[clamp_step(step) - kLowRateStep];
    }

    out_printf("  Max Frame Size %5d bytes, Max Frame Rate %3d KB/s.\n\n",
               static_cast<int>(largest_frame),
               static_cast<int>((static_cast<std::uint64_t>(largest_rate) + 1023) / 1024));
    out_printf("  Frame Size (in KB):\n   ");
    for (std::uint32_t kb = kLowSizeKb; kb <= kHighSizeKb; ++kb)
        out_printf(" %2dK", static_cast<int>(kb));
    out_printf("\n   ");
    print_percentages(size_counters, frame_sizes.size());
    out_printf("\n\n");
    out_printf("  Frame Rate (in KB/s):\n   ");
    print_rate_scale();
    out_printf("\n   ");
    print_percentages(rate_counters, frame_sizes.size());
    out_printf("\n\n");
}

void print_video_graph(std::span<const std::uint32_t> frame_sizes) {
    out_printf("Frame Rate Over Time (in KB/s) \"+++\"=AVG \"---\"=MAX:\n");
    if (frame_sizes.empty()) {
        out_printf("\n");
        return;
    }
    const std::size_t n = frame_sizes.size();
    RateWindow window(frame_sizes[0]);
    std::size_t i = 0;
    while (i < n) {
        // Each line starts on a multiple of 12, so the scale is repeated after every 20 lines.
        if (i % (20 * kFramesPerSecond) == 0) {
            out_printf("\n   ");
            print_rate_scale();
            out_printf("\n");
        }
        std::uint64_t line_sum = 0;
        std::uint32_t line_max = 0;
        std::uint32_t count = 0;
        while (true) {
            const std::uint32_t rate =
                window.advance(static_cast<std::uint32_t>(i), frame_sizes[i]);
            line_sum += rate;
            line_max = std::max(line_max, rate);
            if (++count == kFramesPerSecond) break;  // i stays on the line's last frame
            if (++i >= n) break;
        }
        // On a short last line i equals n, which still divides to the right second: 30 frames end
        // with 30 / 12 = 2.
        out_printf("%03ds", static_cast<int>(i / kFramesPerSecond));
        const std::uint64_t average = line_sum / count;
        // Rounds to the nearest step, where the histogram rounds up: an average of 189440 gives
        // step 19, drawn as two marks.
        const std::uint32_t a = clamp_step((average + kRateStep / 2) / kRateStep);
        const std::uint32_t m =
            clamp_step((static_cast<std::uint64_t>(line_max) + kRateStep / 2) / kRateStep);
        // The clamp keeps a at 18 or more, so the subtraction cannot wrap and at least one mark is
        // drawn.
        for (std::uint32_t k = 0; k < a - 17; ++k) out_printf("+++ ");
        for (std::uint32_t k = a; k < m; ++k) out_printf("--- ");
        out_printf("\n");
        ++i;
    }
    out_printf("\n");
}

}  // namespace talv
