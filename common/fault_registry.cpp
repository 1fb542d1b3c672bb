#include "fault_registry.h"

#include <cstring>

namespace talv::fault {

namespace {

constexpr std::size_t kTextWords = kTextBytes / 8;
constexpr std::size_t kViewSlots = 1024;
constexpr std::size_t kFileSlots = 256;
// A handler reads a slot again this often while its owner rewrites it, then passes it by: an
// owner rewrites a slot in a few stores, so only a thread stopped half way keeps it changing.
constexpr int kReadTries = 1000;

// Every field is an atomic, written by the owner only while version is odd (a sequence lock),
// so a handler reads either a whole slot or knows it read a changing one. Every access is
// sequentially consistent: slots change at a map or an open, where the cost is nothing beside
// the system call, and the claim's order against a close needs no fence (which
// ThreadSanitizer cannot follow).
struct ViewSlot {
    std::atomic<std::uint32_t> owner{0};  // 0: free
    std::atomic<std::uint32_t> taken{0};  // 0, or kOwnerUnmaps, or kHandlerUnmaps
    std::atomic<std::uint64_t> version{0};
    std::atomic<bool> live{false};
    std::atomic<std::uintptr_t> base{0};
    std::atomic<std::size_t> length{0};
    std::atomic<std::uint64_t> offset{0};
    std::atomic<std::uint64_t> volume{0};
    std::atomic<std::uint64_t> index{0};
    std::atomic<std::uint64_t> path[kTextWords]{};
};

struct FileSlot {
    std::atomic<std::uint32_t> owner{0};
    std::atomic<std::uint64_t> version{0};
    std::atomic<bool> live{false};
    std::atomic<bool> sink{false};
    std::atomic<bool> deletable{false};
    std::atomic<bool> mapping{false};
    std::atomic<Handle> handle{kNoHandle};
    std::atomic<std::intptr_t> native{-1};
    std::atomic<std::uint64_t> volume{0};
    std::atomic<std::uint64_t> index{0};
};

constexpr std::uint32_t kOwnerUnmaps = 1;
constexpr std::uint32_t kHandlerUnmaps = 2;

ViewSlot g_aViews[kViewSlots];
FileSlot g_aFiles[kFileSlots];
// Where the search for a free slot starts: round the table, so a view's range stays known as
// just unmapped for as long as it can.
std::atomic<std::size_t> g_nNextView{0};
std::atomic<std::uint64_t> g_nClaimingThread{0};
std::atomic<WinError> g_nClaimedCode{kErrorSuccess};

template <typename Slot>
void begin_change(Slot& slot) {
    slot.version.store(slot.version.load() + 1);
}

template <typename Slot>
void end_change(Slot& slot) {
    slot.version.store(slot.version.load() + 1);
}

// Reads a slot through read(slot) until a read saw no change; false when none did.
template <typename Slot, typename Read>
bool read_whole(const Slot& slot, Read read) {
    for (int tries = 0; tries < kReadTries; ++tries) {
        const std::uint64_t before = slot.version.load();
        if (before % 2 != 0) continue;
        read(slot);
        if (slot.version.load() == before) return true;
    }
    return false;
}

template <typename Slot, std::size_t N>
int take_free_slot(Slot (&slots)[N], std::size_t start) {
    for (std::size_t i = 0; i < N; ++i) {
        Slot& slot = slots[(start + i) % N];
        std::uint32_t free = 0;
        if (slot.owner.compare_exchange_strong(free, 1)) {
            return static_cast<int>((start + i) % N);
        }
    }
    return -1;
}

struct ViewCopy {
    bool live = false;
    std::uintptr_t base = 0;
    std::size_t length = 0;
    std::uint64_t offset = 0;
    FileKey key;
};

bool read_view(const ViewSlot& slot, ViewCopy& copy, char* path) {
    return read_whole(slot, [&](const ViewSlot& s) {
        copy.live = s.live.load();
        copy.base = s.base.load();
        copy.length = s.length.load();
        copy.offset = s.offset.load();
        copy.key = {s.volume.load(),
                    s.index.load()};
        if (path != nullptr) load_text(s.path, kTextWords, path);
    });
}

bool holds(const ViewCopy& view, const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    return view.length != 0 && at >= view.base && at - view.base < view.length;
}

}  // namespace

void store_text(std::atomic<std::uint64_t>* words, std::size_t word_count, const char* text,
                std::size_t length) {
    const std::size_t room = word_count * 8 - 1;  // the last byte stays NUL
    const bool cut = length > room;
    const std::size_t kept = cut ? room - 3 : length;
    for (std::size_t i = 0; i < word_count; ++i) {
        char bytes[8] = {};
        for (std::size_t j = 0; j < 8; ++j) {
            const std::size_t at = i * 8 + j;
            if (at < kept) {
                bytes[j] = text[at];
            } else if (cut && at < room) {
                bytes[j] = '.';
            }
        }
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        words[i].store(word);
    }
}

void load_text(const std::atomic<std::uint64_t>* words, std::size_t word_count, char* text) {
    for (std::size_t i = 0; i < word_count; ++i) {
        const std::uint64_t word = words[i].load();
        std::memcpy(text + i * 8, &word, 8);
    }
    text[word_count * 8 - 1] = '\0';
}

int note_view(const void* base, std::size_t length, std::uint64_t offset, const char* path,
              FileKey key) {
    const int found =
        take_free_slot(g_aViews, g_nNextView.fetch_add(1));
    if (found < 0) return -1;
    g_nNextView.store(static_cast<std::size_t>(found) + 1);
    ViewSlot& slot = g_aViews[found];
    begin_change(slot);
    slot.base.store(reinterpret_cast<std::uintptr_t>(base));
    slot.length.store(length);
    slot.offset.store(offset);
    slot.volume.store(key.volume);
    slot.index.store(key.index);
    store_text(slot.path, kTextWords, path, std::strlen(path));
    slot.live.store(true);
    end_change(slot);
    return found;
}

bool forget_view(int slot_index) {
    if (slot_index < 0) return true;
    ViewSlot& slot = g_aViews[slot_index];
    std::uint32_t none = 0;
    if (!slot.taken.compare_exchange_strong(none, kOwnerUnmaps)) {
        return false;
    }
    begin_change(slot);
    slot.live.store(false);  // the range stays, as just unmapped
    end_change(slot);
    slot.taken.store(0);
    slot.owner.store(0);
    return true;
}

bool find_view(const void* address, FoundView& found) {
    for (std::size_t i = 0; i < kViewSlots; ++i) {
        ViewCopy view;
        if (!read_view(g_aViews[i], view, found.path.text) || !view.live ||
            !holds(view, address)) {
            continue;
        }
        found.slot = static_cast<int>(i);
        found.offset =
            view.offset + (reinterpret_cast<std::uintptr_t>(address) - view.base);
        found.key = view.key;
        return true;
    }
    return false;
}

bool in_view_or_recent(const void* address) {
    for (std::size_t i = 0; i < kViewSlots; ++i) {
        ViewCopy view;
        if (read_view(g_aViews[i], view, nullptr) && holds(view, address)) return true;
    }
    return false;
}

void take_views_of(const FileKey& key, void (*unmap)(void* base, std::size_t length)) {
    for (ViewSlot& slot : g_aViews) {
        ViewCopy view;
        if (!read_view(slot, view, nullptr) || !view.live || !(view.key == key)) continue;
        std::uint32_t none = 0;
        if (!slot.taken.compare_exchange_strong(none, kHandlerUnmaps)) {
            continue;  // its owner unmaps it now
        }
        // Read once more under the token: the slot may have been given to another view since.
        if (read_view(slot, view, nullptr) && view.live && view.key == key) {
            unmap(reinterpret_cast<void*>(view.base), view.length);
        } else {
            slot.taken.store(0);
        }
    }
}

namespace {

int note_file_or_mapping(Handle handle, std::intptr_t native, FileKey key, bool deletable,
                         bool mapping) {
    const int found = take_free_slot(g_aFiles, 0);
    if (found < 0) return -1;
    FileSlot& slot = g_aFiles[found];
    begin_change(slot);
    slot.mapping.store(mapping);
    slot.handle.store(handle);
    slot.native.store(native);
    slot.volume.store(key.volume);
    slot.index.store(key.index);
    slot.deletable.store(deletable);
    slot.sink.store(false);
    slot.live.store(true);
    end_change(slot);
    return found;
}

}  // namespace

int note_file(Handle handle, std::intptr_t native, FileKey key, bool deletable) {
    return note_file_or_mapping(handle, native, key, deletable, false);
}

int note_mapping(Handle handle, FileKey key) {
    return note_file_or_mapping(handle, static_cast<std::intptr_t>(handle), key, false, true);
}

void forget_file(int slot_index) {
    if (slot_index < 0) return;
    FileSlot& slot = g_aFiles[slot_index];
    begin_change(slot);
    slot.live.store(false);
    slot.sink.store(false);
    end_change(slot);
    // In one order with the claim: either the handler sees the file gone, or this sees the
    // claim and keeps the file open for it.
    if (claimed()) wait_for_the_end();
    slot.owner.store(0);
}

bool mark_sink(Handle handle) {
    for (FileSlot& slot : g_aFiles) {
        if (slot.owner.load() != 0 &&
            slot.live.load() &&
            slot.handle.load() == handle) {
            slot.sink.store(true);
            return true;
        }
    }
    return false;
}

namespace {

struct FileCopy {
    bool live = false;
    bool sink = false;
    bool deletable = false;
    bool mapping = false;
    std::intptr_t native = -1;
    FileKey key;
};

bool read_file(const FileSlot& slot, FileCopy& copy) {
    return read_whole(slot, [&](const FileSlot& s) {
        copy.live = s.live.load();
        copy.sink = s.sink.load();
        copy.deletable = s.deletable.load();
        copy.mapping = s.mapping.load();
        copy.native = s.native.load();
        copy.key = {s.volume.load(),
                    s.index.load()};
    });
}

}  // namespace

void for_each_sink(void (*write)(std::intptr_t native)) {
    for (const FileSlot& slot : g_aFiles) {
        FileCopy file;
        if (read_file(slot, file) && file.live && file.sink) write(file.native);
    }
}

void close_mappings_of(const FileKey& key, void (*close)(std::intptr_t native)) {
    for (const FileSlot& slot : g_aFiles) {
        FileCopy file;
        if (read_file(slot, file) && file.live && file.mapping && file.key == key) {
            close(file.native);
        }
    }
}

std::intptr_t deletable_file(const FileKey& key) {
    for (const FileSlot& slot : g_aFiles) {
        FileCopy file;
        if (read_file(slot, file) && file.live && file.deletable && file.key == key) {
            return file.native;
        }
    }
    return -1;
}

bool claim(WinError code) {
    std::uint64_t none = 0;
    const bool first = g_nClaimingThread.compare_exchange_strong(none, current_thread());
    if (first) g_nClaimedCode.store(code);
    return first;
}

bool claimed() { return g_nClaimingThread.load() != 0; }

bool claimed_here() {
    return g_nClaimingThread.load() == current_thread();
}

WinError claimed_code() {
    const WinError code = g_nClaimedCode.load();
    return code != kErrorSuccess ? code : kErrorIoDevice;
}

}  // namespace talv::fault
