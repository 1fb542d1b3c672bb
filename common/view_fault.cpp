/*
 * Reports a failed view access and then removes the files registered for cleanup, newest first,
 * printing a file's words once its removal succeeds. A ViewFaultCleanup object claims a slot in a
 * fixed table for its lifetime, and the fault path walks that table by descending order number.
 * Slots are read without a lock, so a version count tells the reader whether a text was copied
 * whole. Messages are built in static buffers and go to standard output and the marked copies.
 */
#include "view_fault.h"

#include <atomic>
#include <cstring>

#include "error_words.h"
#include "fault_registry.h"

namespace talv {

namespace {

constexpr std::size_t kPathWords = fault::kTextBytes / 8;
constexpr std::size_t kWordsBytes = 1024;
constexpr std::size_t kWordsWords = kWordsBytes / 8;
constexpr std::size_t kCleanupSlots = 16;

// Written as the slots of fault_registry.h are: atomics alone, under a sequence lock.
struct CleanupSlot {
    std::atomic<std::uint32_t> owner{0};
    // Odd while the slot is being written, even when it is at rest.
    std::atomic<std::uint64_t> version{0};
    std::atomic<std::uint64_t> order{0};  // 0: no cleanup; a larger one is newer
    std::atomic<std::uint64_t> path[kPathWords]{};
    std::atomic<std::uint64_t> words[kWordsWords]{};
};

CleanupSlot g_aCleanups[kCleanupSlots];
std::atomic<std::uint64_t> g_nLastOrder{0};

// Only the slot's owner may call this, as two writers at once would spoil the odd and even
// versions. An order of 0 leaves the old text in place and path may then be null; next_cleanup()
// passes over such a slot.
void set_order(CleanupSlot& slot, std::uint64_t order, const char* path, std::string_view words) {
    slot.version.fetch_add(1);
    if (order != 0) {
        fault::store_text(slot.path, kPathWords, path, std::strlen(path));
        fault::store_text(slot.words, kWordsWords, words.data(), words.size());
    }
    slot.order.store(order);
    slot.version.fetch_add(1);
}

// The handler's own buffers: one handler runs, the one that claimed the fault.
char g_aMessage[fault::kTextBytes + 256];
char g_aPath[fault::kTextBytes];
char g_aWords[kWordsBytes];
// for_each_sink() hands its callback only a handle, so the text to write is passed through these
// two.
const char* g_pText = nullptr;
std::size_t g_nTextLength = 0;

void write_held_text(std::intptr_t native) { fault::write_text(native, g_pText, g_nTextLength); }

// To standard output and every copy.
void say(const char* text, std::size_t length) {
    g_pText = text;
    g_nTextLength = length;
    write_held_text(fault::standard_output());
    fault::for_each_sink(write_held_text);
}

struct Writer {
    char* at;
    char* end;
    void text(const char* s) {
        while (*s != '\0' && at < end) *at++ = *s++;
    }
    // Digits come out lowest first and are then written in reverse: 0x1a2b with min_digits 8 gives
    // 00001a2b. min_digits may be at most 16, the size of the buffer.
    void hex(std::uint64_t value, int min_digits) {
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % 16];
            value /= 16;
        } while (value != 0 || count < min_digits);
        while (count > 0 && at < end) *at++ = digits[--count];
    }
    void decimal(std::uint64_t value) {
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0 && at < end) *at++ = digits[--count];
    }
};

// The newest cleanup older than `before` (0: none), read whole into g_aPath and g_aWords.
std::uint64_t next_cleanup(std::uint64_t before) {
    std::uint64_t best = 0;
    // The limit matters when a writer was stopped halfway: its version stays odd, and the search
    // then ends with 0 instead of spinning.
    for (int tries = 0; tries < 1000; ++tries) {
        best = 0;
        const CleanupSlot* chosen = nullptr;
        for (const CleanupSlot& slot : g_aCleanups) {
            const std::uint64_t order = slot.order.load();
            if (order != 0 && order < before && order > best) {
                best = order;
                chosen = &slot;
            }
        }
        if (chosen == nullptr) return 0;
        const std::uint64_t version = chosen->version.load();
        if (version % 2 != 0) continue;
        fault::load_text(chosen->path, kPathWords, g_aPath);
        fault::load_text(chosen->words, kWordsWords, g_aWords);
        // The slot may have been emptied or refilled between the scan and the first version read,
        // which an unchanged version would not show, so the order is compared as well.
        const bool same_order = chosen->order.load() == best;
        if (same_order && chosen->version.load() == version) return best;
    }
    return 0;
}

}  // namespace

ViewFaultCleanup::ViewFaultCleanup(const char* path, std::string_view words) : m_slot(-1) {
    for (std::size_t i = 0; i < kCleanupSlots; ++i) {
        std::uint32_t free = 0;
        if (g_aCleanups[i].owner.compare_exchange_strong(free, 1)) {
            m_slot = static_cast<int>(i);
            break;
        }
    }
    // More cleanups than slots is a mistake of the program's, not a state to live with.
    if (m_slot < 0) __builtin_trap();
    // fetch_add returns the value before the addition, so the first cleanup gets order 1 and 0
    // keeps its meaning of none.
    set_order(g_aCleanups[m_slot], g_nLastOrder.fetch_add(1) + 1, path,
              words);
}

// Withdraws the registration and leaves the file alone. The order is cleared before the owner, or
// a new owner could be writing the slot at the same time.
ViewFaultCleanup::~ViewFaultCleanup() {
    CleanupSlot& slot = g_aCleanups[m_slot];
    set_order(slot, 0, nullptr, {});
    slot.owner.store(0);
}

bool copy_view_fault_words_to(Handle file) { return fault::mark_sink(file); }

void say_view_fault(const char* path, std::uint64_t offset, WinError code) {
    Writer message{g_aMessage, g_aMessage + sizeof g_aMessage};
    message.text("A view of \"");
    message.text(path);
    message.text("\" failed at offset 0x");
    message.hex(offset, 8);
    message.text(": ");
    // Codes other than disk full share the I/O error words; the number printed after them is still
    // the real code.
    message.text(error_code_words(code == kErrorDiskFull ? kErrorDiskFull : kErrorIoDevice));
    message.text(" (");
    message.text(kErrorCodePrefix);
    message.decimal(code);
    message.text(")!\nAborting!\n");
    say(g_aMessage, static_cast<std::size_t>(message.at - g_aMessage));
    for (std::uint64_t order = next_cleanup(UINT64_MAX); order != 0;
         order = next_cleanup(order)) {
        if (fault::remove_file(g_aPath)) say(g_aWords, std::strlen(g_aWords));
    }
}

}  // namespace talv
