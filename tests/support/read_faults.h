// A backend for tests whose positional reads misbehave from a chosen offset on, as a worn disc
// or a file cut short would: every read short, a read error, or an early end. Safe from the
// threads of a read pass: it keeps no log but an atomic count.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>

#include "common/platform.h"

namespace talv::test {

class ReadFaults : public DelegatingPlatform {
public:
    enum class Kind { Short, Fails, EndsEarly };

    ReadFaults(Kind kind, std::uint64_t from) : m_kind(kind), m_from(from) {}

    WinError read_at(Handle file, std::uint64_t offset, std::span<std::uint8_t> bytes,
                     std::size_t& read) override {
        m_reads.fetch_add(1, std::memory_order_relaxed);
        read = 0;
        if (m_kind == Kind::Short) {
            // A few bytes fewer than asked, and never more than one odd-sized piece.
            bytes = bytes.first(std::min<std::size_t>(bytes.size(), 4093));
            if (bytes.size() > 1) bytes = bytes.first(bytes.size() - 1);
        } else if (offset >= m_from) {
            return m_kind == Kind::Fails ? kErrorIoDevice : kErrorSuccess;
        } else {
            bytes = bytes.first(
                static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), m_from - offset)));
        }
        return m_inner.read_at(file, offset, bytes, read);
    }

    int reads() const { return m_reads.load(); }

private:
    Kind m_kind;
    std::uint64_t m_from;
    std::atomic<int> m_reads{0};
};

}  // namespace talv::test
