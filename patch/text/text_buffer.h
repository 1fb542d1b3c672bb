// Heap buffers of the text compilers, allocated without throwing so that a failed
// allocation becomes the compiler's own message. Tests make allocations fail on purpose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace talv {

// size bytes, all 0 when zeroed is set; null when none can be had.
std::unique_ptr<std::uint8_t[]> allocate_text_buffer(std::size_t size, bool zeroed);

// While one lives, every allocate_text_buffer call fails (fault injection for tests).
class TextAllocationFailure {
public:
    TextAllocationFailure();
    ~TextAllocationFailure();
    TextAllocationFailure(const TextAllocationFailure&) = delete;
    TextAllocationFailure& operator=(const TextAllocationFailure&) = delete;
};

}  // namespace talv
