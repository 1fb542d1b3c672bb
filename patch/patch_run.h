// One talv-patch run's state: its options and tracks, the counters its summary prints, and
// what its steps hand on to later steps (the credits table the IPL pass installs, the
// slide-show image, the tokenizer, the name picture buffers). Made afresh for every run and
// passed to each step that needs it, so a second run in one process starts clean.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "common/track_pair.h"
#include "patch/patch_options.h"
#include "patch/tokenizer_state.h"

namespace talv {

inline constexpr std::size_t kCreditsLineEntries = 384;  // at most 383 lines plus the closing 0
inline constexpr std::size_t kNamePaletteCapacity = 1024;
inline constexpr std::size_t kNameCharsCapacity = 8192;

// A slide-show image under construction: a script table, a message pointer table and message
// data in one zeroed buffer. The buffer is null when none is held.
struct SlideShowImage {
    std::unique_ptr<std::uint8_t[]> pSlideShowBytes;  // owns what pSlideShowBuffer points at
    std::uint8_t* pSlideShowBuffer = nullptr;
    std::uint8_t* pSlideShowEnd = nullptr;          // one past the buffer's last byte
    std::uint8_t* pSlideShowTable = nullptr;        // next free script table entry
    std::uint8_t* pSlideShowTableEnd = nullptr;     // one past the script table
    std::uint8_t* pSlideShowPointers = nullptr;     // next free message pointer entry
    std::uint8_t* pSlideShowPointersEnd = nullptr;  // one past the pointer table (closing 0 included)
    std::uint8_t* pSlideShowData = nullptr;         // next free byte of the message data
    std::uint32_t nSlideShowBase = 0;               // RAM address of the buffer's first byte
    int nSlideShowMessageRoom = 0;  // messages the pointer table holds, for its message
};

struct PatchRun {
    PatchRun() = default;
    PatchRun(const PatchOptions& run_options, TrackPaths run_tracks)
        : options(run_options), tracks(std::move(run_tracks)) {}

    PatchOptions options;
    TrackPaths tracks;

    // Only ever added to; printed by the summary.
    std::int32_t nTextStringGroups = 0;
    std::int32_t nGraphicsDataGroups = 0;
    std::int32_t nProcessorInstructions = 0;

    // Entry k: offset of credits line k in its block, 1 for an empty line, 0 after the last
    // line. Entries past the closing 0 keep what they held.
    std::array<std::uint32_t, kCreditsLineEntries> aCreditsLineOffsets{};
    // The first successful credits compile prints "Processing" and clears it.
    std::uint8_t bCreditsVerbose = 1;

    SlideShowImage slideshow;
    ScriptTokenizer tokenizer;

    // The buffers every name picture row loads into. A file shorter than the part used leaves
    // the rest as the previous row left it; row 0 starts them at 0.
    std::array<std::uint8_t, kNamePaletteCapacity> aNamePalette{};
    std::array<std::uint8_t, kNameCharsCapacity> aNameCharacters{};
};

}  // namespace talv
