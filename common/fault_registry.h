// What a backend's fault handler may read while other threads map, unmap, open and close: fixed
// tables of slots written with atomics alone (a view's path is held in its slot, so nothing the
// handler reads can dangle or be freed under it), and the claim of the one fault the process
// ends with. For the backends and view_fault.cpp; a handler calls only what says "handler-safe".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform.h"

namespace talv::fault {

// A file as its backend tells files apart: device and inode, or volume and file index.
struct FileKey {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileKey&) const = default;
};

// Text held in a slot: a longer path is kept cut, with "..." at its end.
inline constexpr std::size_t kTextBytes = 512;
struct SlotText {
    char text[kTextBytes];
};

// Puts text (cut to fit, NUL-terminated) into words of a slot, and back out.
void store_text(std::atomic<std::uint64_t>* words, std::size_t word_count, const char* text,
                std::size_t length);
void load_text(const std::atomic<std::uint64_t>* words, std::size_t word_count, char* text);

// --- views

struct FoundView {
    int slot = -1;
    std::uint64_t offset = 0;  // of the address, in the file
    FileKey key;
    SlotText path;
};

// A view mapped now: its slot, or -1 when every slot is taken (the view is then not to be made).
[[nodiscard]] int note_view(const void* base, std::size_t length, std::uint64_t offset,
                            const char* path, FileKey key);

// Before the owner unmaps the view of slot: false when a handler took the view to unmap it
// itself (the owner then leaves it, and waits for the end, which is near). The range is kept
// as just unmapped until the slot is reused.
[[nodiscard]] bool forget_view(int slot);

// Handler-safe: the view that holds address.
[[nodiscard]] bool find_view(const void* address, FoundView& found);

// Handler-safe: address lies in a view, or in one unmapped not long ago.
[[nodiscard]] bool in_view_or_recent(const void* address);

// Handler-safe: the base and length of every view of the file key that no owner is unmapping,
// each taken from its owner; calls unmap for each.
void take_views_of(const FileKey& key, void (*unmap)(void* base, std::size_t length));

// --- files

// A file opened now: its slot, or -1 when every slot is taken (the file is then not to be
// opened). native is the descriptor or handle; deletable: it can mark its file for deletion.
[[nodiscard]] int note_file(Handle handle, std::intptr_t native, FileKey key, bool deletable);

// A mapping (section) of the file key made now, as note_file: where Windows keeps a mapping, its
// file cannot be marked for deletion.
[[nodiscard]] int note_mapping(Handle handle, FileKey key);

// Before the owner closes the file or mapping of slot. When a fault has been claimed, the
// handler may be writing to it or deleting through it: this waits for the end instead of
// returning.
void forget_file(int slot);

// Copies the fault's words into the open file handle from now on; false when it is no file of
// the backend.
bool mark_sink(Handle handle);

// Handler-safe: calls write for every file marked a sink.
void for_each_sink(void (*write)(std::intptr_t native));

// Handler-safe: closes every mapping of the file key through close. Their owners' closes that
// come later wait for the end (forget_file).
void close_mappings_of(const FileKey& key, void (*close)(std::intptr_t native));

// Handler-safe: a file of key opened so that it can be marked for deletion; -1 when none is.
[[nodiscard]] std::intptr_t deletable_file(const FileKey& key);

// --- the claim

// The first fault claims the process's end with code; false for every later one.
[[nodiscard]] bool claim(WinError code);
[[nodiscard]] bool claimed();
[[nodiscard]] bool claimed_here();  // by this thread
[[nodiscard]] WinError claimed_code();

// --- from the backend (handler-safe)

[[nodiscard]] std::uint64_t current_thread();
[[nodiscard]] std::intptr_t standard_output();
// Writes every byte (with the system's line ends) or gives up quietly.
void write_text(std::intptr_t native, const char* text, std::size_t length);
// Removes path now (or, where an open file cannot go at once, when the process ends); true
// when it is gone or will be.
[[nodiscard]] bool remove_file(const char* path);
// Never returns: for a thread whose fault another one is ending the process for.
[[noreturn]] void wait_for_the_end();

}  // namespace talv::fault
