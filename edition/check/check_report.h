// Tally of the input check. Each check runs with its output held back. A failing check has its
// messages shown after all checks, followed by a line naming the file it blames; a script's
// compile reports every error and warning it meets, each with its hints, up to a cap per file.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/platform.h"
#include "edition/check/input_check.h"
#include "patch/check.h"

namespace talv {

inline constexpr int kShownPerFile = 20;  // errors and warnings shown per file; the rest counted
// Issues of a compile whose identity is kept, to tell a later compile's repeats from new ones;
// past them a compile only counts, in bounded memory and time.
inline constexpr std::size_t kCollectedPerFile = 1000;

// Why path cannot be opened for reading now (kErrorSuccess when it can): the loaders say only
// that a file could not be opened, and right after such a message the check asks again to say
// why when it was not for want of the file.
[[nodiscard]] WinError open_failure_code(const char* path);

// What a file's compiles have reported so far, by which the next compile's repeats are told:
// the identities of the first issues of the longest one, and how many issues it had in all.
struct EarlierIssues {
    std::vector<std::uint64_t> ids;
    std::int64_t count = 0;
};

class CheckReport : public ScriptReport {
public:
    // A check of one file: true when it passes.
    void run(const char* file, const std::function<bool()>& check);

    // A check that reads several files together; it returns which of them to blame (bit k for
    // the k-th), 0 when it passes. Skipped when one of them has failed already: its later uses
    // would only repeat the message.
    void run(std::initializer_list<const char*> files, const std::function<unsigned()>& check);

    // One compile of a script, handed a sink of the report's: every error and warning it
    // meets is counted, and the first of the file's are kept with their hints. What an earlier
    // compile of the file reported is neither counted nor kept again. The file fails when the
    // compile fails or reports an error. Skipped when the file has failed.
    void run_script(const char* file,
                    const std::function<bool(ScriptIssueSink& sink)>& compile) override;

    // The original track, read for the MIX check: reported, but not an input file.
    void run_track(const char* file, const std::function<bool()>& check);

    [[nodiscard]] bool failed(const char* file) override;

    // True when the file's last compile ended with the slide-show buffer or table full.
    [[nodiscard]] bool slideshow_full(const char* file) const override;

    // Adds hint lines to the file's last kept message.
    void add_hint(const char* file, const std::string& hint);

    // The counts, and as text every kept message with its file line, then the summary line;
    // prints nothing.
    [[nodiscard]] InputCheckResult summary() const;

private:
    struct Entry {
        std::vector<std::string> shown;
        std::string files;  // "a" or "a and b"
        std::int64_t errors = 0;  // shown and hidden
        std::int64_t warnings = 0;
        std::int64_t hidden = 0;  // past the file's cap
        bool slideshow_full = false;
    };

    struct FileState {
        std::string name;
        bool counted = true;  // an input file (not the original track)
        bool failed = false;
        std::int64_t errors = 0;
        std::int64_t warnings = 0;
        int shown = 0;
        EarlierIssues earlier;
        int last_entry = -1;
    };
    FileState& file_state(const char* name);
    // An entry's lines, and the hint on cascades with the first entry of several errors.
    [[nodiscard]] static std::string entry_text(const Entry& entry, bool& said_cascade);

    std::vector<FileState> m_files;  // in the order first checked
    std::vector<Entry> m_entries;
};

}  // namespace talv
