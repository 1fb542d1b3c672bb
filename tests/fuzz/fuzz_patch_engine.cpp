// Fuzzes apply_patch_list over arbitrary records and windows. Invariants: nothing is written
// outside the hackable view (guard bytes on both sides), the original view is never written,
// success prints nothing, failure prints at most one message, and the counters grow by exactly
// the records that succeeded.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/output.h"
#include "patch/driver/patch_record.h"
#include "patch/patch_run.h"

namespace {

constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint32_t u32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | u8();
        return value;
    }
    std::uint8_t u8() { return m_at < m_size ? m_data[m_at++] : 0; }
    bool done() const { return m_at >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

int count_messages(const std::string& text) {
    int count = 0;
    for (std::size_t at = text.find("Aborting!\n"); at != std::string::npos;
         at = text.find("Aborting!\n", at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talv;
    Reader in(data, size);
    const std::size_t length = 1 + in.u32() % 0x4000;
    // Either form's first index, or an arbitrary one near the ends of the address space.
    std::int64_t first = 0;
    switch (in.u8() % 3) {
    case 0: first = 0x10000 - static_cast<std::int64_t>(in.u32() % 0x10000); break;
    case 1: first = -static_cast<std::int64_t>(in.u32() % 0x10000); break;
    default: first = static_cast<std::int64_t>(in.u32()); break;
    }

    std::vector<std::uint8_t> original(length);
    for (auto& byte : original) byte = in.u8();
    const std::vector<std::uint8_t> original_copy = original;
    std::vector<std::uint8_t> hackable(length + 2 * kGuard, kGuardByte);

    static std::uint8_t aBlock[4096];
    for (std::size_t i = 0; i < sizeof aBlock; ++i) aBlock[i] = static_cast<std::uint8_t>(i);

    std::vector<PatchRecord> list;
    while (!in.done() && list.size() < 32) {
        PatchRecord record{};
        record.kind_len = in.u32() & 0xFFFF;
        if (record.kind() == kPatchHandler) record.kind_len |= kPatchNop2;  // no handler to call
        record.check[0] = in.u8();
        record.check[1] = in.u8();
        // Aim most records at the window, some anywhere.
        const std::uint32_t raw = in.u32();
        record.ram_offset = (raw & 1) ? raw
                                      : static_cast<std::uint32_t>(first + (raw >> 1) % (length + 8));
        if (record.ram_offset == 0) record.ram_offset = 1;
        record.value = in.u32();
        record.bytes = aBlock;
        // Let most records find their check bytes, so the writes are exercised.
        const std::int64_t at = static_cast<std::int64_t>(record.ram_offset) - first;
        if (at >= 0 && at + 1 < static_cast<std::int64_t>(length) && in.u8() % 4 != 0) {
            record.check[0] = original[static_cast<std::size_t>(at)];
            record.check[1] = original[static_cast<std::size_t>(at) + 1];
        }
        list.push_back(record);
    }
    list.push_back(patch_end());

    PatchRun run;
    const WindowPtrs window{original.data(), hackable.data() + kGuard, first, length};
    OutputCapture capture;
    const bool ok = apply_patch_list(run, list.data(), window);

    for (std::size_t i = 0; i < kGuard; ++i) {
        if (hackable[i] != kGuardByte || hackable[kGuard + length + i] != kGuardByte) std::abort();
    }
    if (original != original_copy) std::abort();
    const int messages = count_messages(capture.text());
    if (ok && !capture.text().empty()) std::abort();
    if (!ok && messages > 1) std::abort();

    // Records before the failing one (all of them on success) each counted exactly once.
    int applied = 0;
    for (const PatchRecord& record : list) {
        if (record.ram_offset == 0) break;
        ++applied;
    }
    if (!ok) {
        // The first failing record is the one whose operation returned false; count up to it.
        applied = 0;
        const WindowPtrs probe{original.data(), nullptr, first, length};
        for (const PatchRecord& record : list) {
            if (record.ram_offset == 0 || record.kind() > 7) break;
            const std::size_t span = record.kind() == kPatchByteString
                                         ? std::max<std::size_t>(2, record.byte_count())
                                     : record.kind() == kPatch2ByteLiteral || record.kind() == kPatchNop1
                                         ? 2
                                         : 4;
            if (!probe.contains(record.ram_offset, span) || !check_bytes_match(record, probe)) break;
            ++applied;
        }
    }
    if (run.nTextStringGroups + run.nProcessorInstructions != applied) std::abort();
    if (run.nGraphicsDataGroups != 0) std::abort();
    return 0;
}
