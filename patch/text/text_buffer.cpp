#include "text_buffer.h"

#include <cstring>
#include <new>

namespace talv {

namespace {
// A test seam, not run state: TextAllocationFailure objects alive (fault injection only).
int g_nFailingAllocations = 0;
}

std::unique_ptr<std::uint8_t[]> allocate_text_buffer(std::size_t size, bool zeroed) {
    if (g_nFailingAllocations > 0) return nullptr;
    // new[] of 0 bytes still gives a distinct pointer, so an empty file has a buffer too.
    std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
    if (bytes && zeroed) std::memset(bytes.get(), 0, size == 0 ? 1 : size);
    return bytes;
}

TextAllocationFailure::TextAllocationFailure() { ++g_nFailingAllocations; }
TextAllocationFailure::~TextAllocationFailure() { --g_nFailingAllocations; }

}  // namespace talv
