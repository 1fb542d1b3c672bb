// Fuzzes the chunk walk: byte 0 the chunk count, bytes 1-2 the expected size, the rest the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/output.h"
#include "mix/frames/jpeg_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 3) return 0;
    const int count = input[0] % (talv::kMaxChunksPerFrame + 2);  // 17 is out of range too
    const std::size_t expected = talv::get_le16(input + 1);
    // An exact copy, so a read past it is a heap overflow (new[0] still gives a real pointer).
    const std::size_t length = size - 3;
    if (expected > length) return 0;
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[length]);
    std::memcpy(copy.get(), input + 3, length);
    const std::span<const std::uint8_t> data(copy.get(), length);
    talv::ChunkPointers chunks{};
    talv::OutputCapture capture;
    const std::uint8_t* end = talv::walk_jpeg_chunks(data.data(), count, data.data() + expected,
                                               data.data() + data.size(), chunks);
    const std::string& text = capture.text();
    if (end != nullptr) {
        if (end != data.data() + expected || !text.empty()) std::abort();
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* chunk = chunks[static_cast<std::size_t>(i)];
            if (chunk < data.data() || chunk + talv::chunk_size(chunk) > end) std::abort();
        }
    } else {
        // One message, one line.
        if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) std::abort();
    }
    return 0;
}
