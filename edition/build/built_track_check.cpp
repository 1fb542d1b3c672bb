/*
 * Decides whether a built track on disk is as planned, and whether the original is still
 * unchanged. check_built_track tests the length, reads both files in one pass that leaves a table
 * of block CRCs for each, tests the length again, and then has first_changed_untouched_block
 * compare the blocks outside the written ranges. A fault of the built track returns at once, with
 * crc and original_changed left at their defaults.
 */
#include "edition/build/built_track_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "edition/run/held_original.h"

namespace talv {

namespace {

using ull = unsigned long long;

StepResult unreadable(WinError code) {
    return {static_cast<int>(code),
            "the built track cannot be read back (" + error_words(code) + ")"};
}

}  // namespace

std::optional<std::uint64_t> first_changed_untouched_block(const BlockCrcs& original,
                                                           const BlockCrcs& built,
                                                           std::span<const WrittenRange> written) {
    const std::size_t block_bytes = original.block_bytes;
    // Blocks of different sizes do not line up, so nothing is compared and the answer is none.
    // block_bytes must not be zero, as it divides below.
    if (built.block_bytes != block_bytes) return std::nullopt;
    // Blocks wholly inside the original's bytes only: a last block of another length holds
    // bytes that were never the original's.
    const std::size_t whole = static_cast<std::size_t>(
        std::min(original.size, built.size) / block_bytes);
    std::vector<bool> touched(std::min(whole, std::min(original.crcs.size(), built.crcs.size())),
                              false);
    for (const WrittenRange& range : written) {
        // Without this, offset 0 and length 0 would make last wrap round and mark every block as
        // touched.
        if (range.length == 0) continue;
        // One written byte is enough to touch a block: with blocks of 4096, 200 bytes at offset
        // 4000 end at 4199 and mark blocks 0 and 1. Writes past the compared blocks stop at
        // touched.size().
        const std::uint64_t first = range.offset / block_bytes;
        const std::uint64_t last = (range.offset + range.length - 1) / block_bytes;
        for (std::uint64_t block = first; block <= last && block < touched.size(); ++block) {
            touched[static_cast<std::size_t>(block)] = true;
        }
    }
    for (std::size_t i = 0; i < touched.size(); ++i) {
        if (!touched[i] && built.crcs[i] != original.crcs[i]) {
            return std::uint64_t{i} * block_bytes;
        }
    }
    return std::nullopt;
}

BuiltTrackCheck check_built_track(Handle draft, const BuiltTrackPlan& plan,
                                  const CheckedOriginal& original) {
    BuiltTrackCheck result;
    std::uint64_t size = 0;
    if (const WinError code = platform().get_file_size(draft, size)) {
        result.built = unreadable(code);
        return result;
    }
    if (size != plan.size) {
        result.built = {-1, "the built track is " + std::to_string(size) + " bytes long, not " +
                                std::to_string(plan.size) +
                                ": something else changed it during the run"};
        return result;
    }
    OriginalRecheck recheck;
    // An original that cannot be opened does not stop the check: the built track is still read,
    // alone, and its faults are reported first.
    StepResult opened = recheck.open(original);
    std::array<BlockReads, 2> passes{whole_file_reads(draft, plan.size), BlockReads{}};
    const std::size_t pass_count = opened.stopped() ? 1 : 2;
    if (!opened.stopped()) passes[1] = recheck.reads();
    const BlockReadsDone done = read_block_crcs(std::span(passes).first(pass_count));
    // unfinished is the place of the pass that failed: 0 is the built track, and 1, looked at
    // below, the original.
    if (done.unfinished == 0) {
        result.built = unreadable(done.code);
        return result;
    }
    // Read back whole: its length must not have changed while it was read.
    if (std::uint64_t after = 0; platform().get_file_size(draft, after) != kErrorSuccess ||
                                 after != plan.size) {
        result.built = {-1, "the built track changed its length while it was read back: "
                            "something else changed it during the run"};
        return result;
    }
    if (plan.original != nullptr) {
        if (const auto changed =
                first_changed_untouched_block(*plan.original, passes[0].table, plan.written)) {
            char why[200];
            std::snprintf(why, sizeof why,
                          "its bytes from 0x%08llx, which neither program wrote, are no longer the "
                          "original's: something else wrote to it during the run",
                          static_cast<ull>(*changed));
            result.built = {-1, why};
            return result;
        }
    }
    result.crc = joined_crc32(passes[0].table);
    // This case comes first, for then passes[1] was not read and there is nothing to compare.
    if (opened.stopped()) {
        result.original_changed = std::move(opened);
    } else if (done.unfinished == 1) {
        result.original_changed = original_unreadable_again(done);
    } else {
        result.original_changed = recheck.compare(passes[1]);
    }
    return result;
}

}  // namespace talv
