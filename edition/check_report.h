// Tally of the input check. Each check runs with its output held back. A failing check has its
// messages printed after all checks, followed by a line naming the file it blames; a script's
// compile reports every error and warning it meets, each with its hints, up to a cap per file.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "input_check.h"
#include "patch/tokenizer_state.h"

namespace talv {

inline constexpr int kShownPerFile = 20;  // errors and warnings shown per file; the rest counted

class CheckReport {
public:
    // A check of one file: true when it passes.
    void run(const char* file, const std::function<bool()>& check);

    // A check that reads several files together; it returns which of them to blame (bit k for
    // the k-th), 0 when it passes. Skipped when one of them has failed already: its later uses
    // would only repeat the message.
    void run(std::initializer_list<const char*> files, const std::function<unsigned()>& check);

    // One compile of a script, with tokenizer's issue sink set: every message it prints is kept
    // with its hints (a message seen in an earlier compile of the file is not kept twice). The
    // file fails when the compile fails or reports an error. Skipped when the file has failed.
    void run_script(const char* file, ScriptTokenizer& tokenizer, const std::function<bool()>& compile);

    // The original track, read for the MIX check: reported, but not an input file.
    void run_track(const char* file, const std::function<bool()>& check);

    [[nodiscard]] bool failed(const char* file);

    // True when the file's last compile ended with the slide-show buffer or table full.
    [[nodiscard]] bool slideshow_full(const char* file) const;

    // Adds hint lines to the file's last kept message.
    void add_hint(const char* file, const std::string& hint);

    // Every kept message with its file line, then the summary line.
    [[nodiscard]] InputCheckResult print() const;

private:
    struct Diagnostic {
        std::string text;
        bool warning;
        bool slideshow_full;
    };
    struct Entry {
        std::vector<Diagnostic> shown;
        std::string files;  // "a" or "a and b"
        int errors = 0;     // shown and hidden
        int warnings = 0;
        int hidden = 0;     // past the file's cap
    };
    struct FileState {
        std::string name;
        bool counted = true;  // an input file (not the original track)
        bool failed = false;
        int errors = 0;
        int warnings = 0;
        int shown = 0;
        std::set<std::string> seen;  // every message kept or counted for it
        int last_entry = -1;
    };
    FileState& file_state(const char* name);
    void run_failure(std::initializer_list<const char*> files, const std::function<unsigned()>& check);

    std::vector<FileState> m_files;  // in the order first checked
    std::vector<Entry> m_entries;
};

}  // namespace talv
