// A backend for tests: forwards to the real one, writes down every call in a short readable
// form, and can make one chosen call fail with a chosen Windows code. Files are named by their
// role in the track pair ("original", "hackable"), mappings and views after their file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/track_pair.h"

namespace talv::test {

// The kinds of call that are written down, counted and open to faults. allocation_granularity is
// not among them, so asking for it leaves no entry in calls().
enum class Call { Open, Mapping, View, Flush, Unmap, Close };

// Each recorded override works in the same order: write the call down, ask injected() whether it
// must fail, and only then forward to the real backend. Names go into m_names and m_views only
// after a success and come out only after a successful release, so the two maps hold just what is
// still open.
class RecordingPlatform : public DelegatingPlatform {
public:
    // granularity 0 keeps the system's.
    explicit RecordingPlatform(std::uint32_t granularity = 0) : m_granularity(granularity) {}

    // The nth call (from 1) of this kind returns code instead of reaching the system, so a
    // failed unmap leaves its view mapped and a failed flush writes nothing, as they would.
    void fail(Call call, int nth, WinError code) { m_faults.push_back({call, nth, code}); }

    const std::vector<std::string>& calls() const { return m_calls; }
    // Clears the text only. The counters in m_counts run on, so the nth given to fail() still
    // includes calls made before this.
    void forget_calls() { m_calls.clear(); }

    std::uint32_t allocation_granularity() override {
        return m_granularity != 0 ? m_granularity : m_inner.allocation_granularity();
    }

    WinError open_file(const char* path, Access access, Handle& file) override {
        const std::string name = role_of(path);
        m_calls.push_back("open " + name + (access == Access::Read ? " read" : " read-write"));
        // Relies on kErrorSuccess being zero: injected() returning it means that the real call
        // goes ahead.
        if (WinError code = injected(Call::Open)) {
            file = kNoHandle;
            return code;
        }
        const WinError code = m_inner.open_file(path, access, file);
        if (code == kErrorSuccess) m_names[file] = name;
        return code;
    }

    WinError create_mapping(Handle file, Access access, std::uint64_t max_size,
                            Handle& mapping) override {
        const std::string name = name_of(file);
        m_calls.push_back("mapping " + name + " max " + hex(max_size));
        if (WinError code = injected(Call::Mapping)) {
            mapping = kNoHandle;
            return code;
        }
        const WinError code = m_inner.create_mapping(file, access, max_size, mapping);
        // The suffix tells the two closes apart: "close original mapping" and "close original".
        if (code == kErrorSuccess) m_names[mapping] = name + " mapping";
        return code;
    }

    WinError map_view(Handle mapping, Access access, std::uint64_t offset, std::size_t length,
                      std::uint8_t*& view) override {
        std::string name = name_of(mapping);
        // Cuts the suffix off, so "original mapping" becomes "original". A file name with a space
        // in it is cut at that space too.
        name = name.substr(0, name.find(' '));
        m_calls.push_back("view " + name + " " + hex(offset) + "+" + hex(length));
        if (WinError code = injected(Call::View)) {
            view = nullptr;
            return code;
        }
        const WinError code = m_inner.map_view(mapping, access, offset, length, view);
        if (code == kErrorSuccess) m_views[view] = name;
        return code;
    }

    WinError flush_view(std::uint8_t* view) override {
        m_calls.push_back("flush " + view_name(view));
        if (WinError code = injected(Call::Flush)) return code;
        return m_inner.flush_view(view);
    }

    WinError unmap_view(std::uint8_t* view) override {
        // The name is looked up before the entry is erased below; afterwards it would read "?".
        m_calls.push_back("unmap " + view_name(view));
        if (WinError code = injected(Call::Unmap)) return code;
        const WinError code = m_inner.unmap_view(view);
        if (code == kErrorSuccess) m_views.erase(view);
        return code;
    }

    WinError close_handle(Handle handle) override {
        m_calls.push_back("close " + name_of(handle));
        if (WinError code = injected(Call::Close)) return code;
        const WinError code = m_inner.close_handle(handle);
        // A failed close keeps its entry, so open_handles() still counts the handle.
        if (code == kErrorSuccess) m_names.erase(handle);
        return code;
    }

    // Handles and views still open (a test's clean-up check).
    std::size_t open_handles() const { return m_names.size(); }
    std::size_t mapped_views() const { return m_views.size(); }

private:
    struct Fault {
        Call call;
        int nth;
        WinError code;
    };

    // Counts the call whether or not it fails, separately for each kind. After fail(Call::Close,
    // 2, code) the first close goes through, the second returns code and the third goes through
    // again, since the count has moved past 2. If two faults name the same call, the one added
    // first wins.
    WinError injected(Call call) {
        const int count = ++m_counts[call];
        for (const Fault& fault : m_faults) {
            if (fault.call == call && fault.nth == count) return fault.code;
        }
        return kErrorSuccess;
    }

    // Only an exact match with one of the two track paths gets a role; any other path is recorded
    // as it was passed.
    static std::string role_of(std::string_view path) {
        if (path == kOriginalTrackPath) return "original";
        if (path == kHackableTrackPath) return "hackable";
        return std::string(path);
    }
    // Gives "?" for a handle that was not opened through this object or is already closed, without
    // adding an entry for it.
    std::string name_of(Handle handle) const {
        const auto it = m_names.find(handle);
        return it != m_names.end() ? it->second : "?";
    }
    std::string view_name(std::uint8_t* view) const {
        const auto it = m_views.find(view);
        return it != m_views.end() ? it->second : "?";
    }
    // Lower-case digits without padding, built from the lowest up by inserting at the front: 0x1A0
    // gives "0", "a0", then "1a0". The loop body runs before the test, so 0 gives "0x0" and not a
    // bare "0x".
    static std::string hex(std::uint64_t value) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        do {
            text.insert(text.begin(), digits[value & 0xF]);
            value >>= 4;
        } while (value != 0);
        return "0x" + text;
    }

    std::uint32_t m_granularity;
    std::vector<Fault> m_faults;
    std::map<Call, int> m_counts;
    std::vector<std::string> m_calls;
    std::map<Handle, std::string> m_names;
    std::map<std::uint8_t*, std::string> m_views;
};

}  // namespace talv::test
