#include "edition/check/check_report.h"

#include <algorithm>
#include <utility>

#include "common/output.h"
#include "edition/check/check_hints.h"

namespace talv {

WinError open_failure_code(const char* path) {
    Handle file = kNoHandle;
    const WinError code = platform().open_file(path, Access::Read, file);
    // Only opened to learn that it opens: a failed close changes nothing for the check.
    if (code == kErrorSuccess) (void)platform().close_handle(file);
    return code;
}

namespace {

// One issue as a number: what it is and where the compile stood. A compile of the same file
// that reaches the same place with the same issue is reporting it again.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    hash ^= hash >> 31;
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 29);
}

std::uint64_t offset_in(const ScriptTokenizer& t, const std::uint8_t* at) {
    if (at == nullptr || t.pScriptStart == nullptr) return ~0ull;
    return static_cast<std::uint64_t>(at - t.pScriptStart);
}

constexpr std::uint64_t kMaskedNumberKind = 0x100;  // beside the ScriptIssue codes

std::uint64_t identity(const ScriptTokenizer& t, std::uint64_t kind, const std::uint8_t* at) {
    std::uint64_t hash = mix(0, kind);
    hash = mix(hash, static_cast<std::uint64_t>(t.nScriptLine));
    hash = mix(hash, offset_in(t, t.pScriptCursor));
    return mix(hash, offset_in(t, at));
}

// Takes what a compile prints, message by message with its hints: the sink hears of every
// message right after it was printed. Counts every issue; keeps the text of those the file
// shows, and the identities of the compile's first issues; tells the repeats of an earlier
// compile of the file by going through its issues in step.
class ScriptMessages : public ScriptIssueSink {
public:
    ScriptMessages(const char* file, const EarlierIssues& earlier, int shown_before)
        : m_file(file), m_earlier(earlier), m_shown_before(shown_before) {}

    void issue(const ScriptTokenizer& tokenizer, ScriptIssue kind,
               const std::uint8_t* at) override {
        std::string text = m_capture.take();
        const bool warning = kind == ScriptIssue::kLongLine;
        if (!count(identity(tokenizer, static_cast<std::uint64_t>(kind), at), warning)) return;
        if (kind == ScriptIssue::kSlideShowFull) m_slideshow_full = true;
        if (!keeps_one_more()) {
            ++m_hidden;
            return;
        }
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (kind == ScriptIssue::kNoByteOrderMark) {
            const auto size = tokenizer.pScriptEnd != nullptr && at != nullptr
                                  ? static_cast<std::size_t>(tokenizer.pScriptEnd - at)
                                  : 0;
            text += byte_order_mark_hint(at, size);
        } else if (kind == ScriptIssue::kNotOpened) {
            text += open_failure_words(open_failure_code(m_file));
        } else {
            text += character_hints(tokenizer, at, m_columns);
        }
        m_shown.push_back(std::move(text));
    }

    void masked_number(const ScriptTokenizer& tokenizer, const char* field, std::uint64_t value,
                       std::uint32_t stored) override {
        std::string text = m_capture.take();
        if (!count(identity(tokenizer, kMaskedNumberKind, tokenizer.pTokenText), true)) return;
        if (!keeps_one_more()) {
            ++m_hidden;
            return;
        }
        m_shown.push_back(text + masked_number_warning(tokenizer, field, value, stored));
    }

    [[nodiscard]] bool wants_text() const override { return keeps_one_more(); }

    [[nodiscard]] bool tallies_only() const override {
        return m_issues >= static_cast<std::int64_t>(kCollectedPerFile) && !keeps_one_more();
    }

    // Past the kept identities: issues the earlier compile had are taken as its, in step.
    void tally(const ScriptTokenizer&, ScriptIssue kind, std::uint64_t issues) override {
        (void)m_capture.take();
        const auto total = static_cast<std::int64_t>(issues);
        std::int64_t repeats = 0;
        if (m_in_step) {
            repeats = std::clamp<std::int64_t>(m_earlier.count - m_issues, 0, total);
            m_in_step = repeats == total;
        }
        m_issues += total;
        const bool warning = kind == ScriptIssue::kLongLine;
        if (!warning && total > 0) m_any_error = true;
        (warning ? m_warnings : m_errors) += total - repeats;
        m_hidden += total - repeats;
        if (kind == ScriptIssue::kSlideShowFull && total > repeats) m_slideshow_full = true;
    }

    // A failure that printed its message past the sink: an error of its own.
    void add_unreported_failure(std::string text) {
        ++m_errors;
        m_any_error = true;
        if (!keeps_one_more()) {
            ++m_hidden;
            return;
        }
        m_shown.push_back(std::move(text));
    }

    // What the compile printed after its last message: a "Processing" line when it passed.
    std::string rest() { return m_capture.take(); }
    std::vector<std::string>& shown() { return m_shown; }
    std::int64_t errors() const { return m_errors; }
    std::int64_t warnings() const { return m_warnings; }
    std::int64_t hidden() const { return m_hidden; }
    bool any_error() const { return m_any_error; }
    bool slideshow_full() const { return m_slideshow_full; }
    // The record a later compile of the file is held against, when this one went further.
    [[nodiscard]] bool went_further() const { return m_issues > m_earlier.count; }
    EarlierIssues record() { return {std::move(m_ids), m_issues}; }

private:
    [[nodiscard]] bool keeps_one_more() const {
        return m_shown_before + static_cast<std::int64_t>(m_shown.size()) < kShownPerFile;
    }

    // Counts the issue; true when it is new, false when it repeats the earlier compile's.
    [[nodiscard]] bool count(std::uint64_t id, bool warning) {
        bool repeat = false;
        if (m_in_step) {
            const auto index = static_cast<std::size_t>(m_issues);
            if (m_issues >= m_earlier.count) {
                m_in_step = false;
            } else if (index < m_earlier.ids.size()) {
                repeat = m_earlier.ids[index] == id;
                m_in_step = repeat;
            } else {
                repeat = true;
            }
        }
        if (m_ids.size() < kCollectedPerFile) m_ids.push_back(id);
        ++m_issues;
        if (!warning) m_any_error = true;
        if (repeat) return false;
        ++(warning ? m_warnings : m_errors);
        return true;
    }

    OutputCapture m_capture;
    const char* m_file;
    const EarlierIssues& m_earlier;
    const std::int64_t m_shown_before;
    ColumnCache m_columns;
    std::vector<std::string> m_shown;
    std::vector<std::uint64_t> m_ids;
    std::int64_t m_issues = 0;  // this compile's, new or not
    std::int64_t m_errors = 0;  // new ones
    std::int64_t m_warnings = 0;
    std::int64_t m_hidden = 0;
    bool m_in_step = true;  // every issue so far repeats the earlier compile's in turn
    bool m_any_error = false;
    bool m_slideshow_full = false;
};

std::string counted(std::int64_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

CheckReport::FileState& CheckReport::file_state(const char* name) {
    for (FileState& state : m_files) {
        if (state.name == name) return state;
    }
    FileState state;
    state.name = name;
    m_files.push_back(std::move(state));
    return m_files.back();
}

bool CheckReport::failed(const char* file) { return file_state(file).failed; }

void CheckReport::run(const char* file, const std::function<bool()>& check) {
    run({file}, [&check] { return check() ? 0u : 1u; });
}

void CheckReport::run_track(const char* file, const std::function<bool()>& check) {
    file_state(file).counted = false;
    run(file, check);
}

void CheckReport::run(std::initializer_list<const char*> files,
                      const std::function<unsigned()>& check) {
    bool skip = false;
    for (const char* file : files) skip = file_state(file).failed || skip;
    if (skip) return;

    unsigned blamed = 0;
    std::string messages;
    {
        OutputCapture capture;
        blamed = check();
        messages = capture.take();
    }
    if (blamed == 0) return;

    if (!messages.empty() && messages.back() != '\n') messages += '\n';  // some end without one
    Entry entry;
    entry.shown.push_back(std::move(messages));
    unsigned bit = 1;
    for (const char* file : files) {
        if ((blamed & bit) != 0) {
            FileState& state = file_state(file);
            state.failed = true;
            ++state.errors;
            ++state.shown;
            state.last_entry = static_cast<int>(m_entries.size());
            if (!entry.files.empty()) entry.files += " and ";
            entry.files += file;
            entry.errors = 1;  // one message, blamed on each file it names
        }
        bit <<= 1;
    }
    m_entries.push_back(std::move(entry));
}

void CheckReport::run_script(const char* file,
                             const std::function<bool(ScriptIssueSink& sink)>& compile) {
    if (file_state(file).failed) return;
    FileState& state = file_state(file);
    ScriptMessages sink(file, state.earlier, state.shown);  // holds back all the compile prints
    const bool passed = compile(sink);
    std::string rest = sink.rest();
    // A failure whose message went past the sink is still shown.
    if (!passed && !sink.any_error()) {
        sink.add_unreported_failure(rest.empty() ? "(no message)\n" : std::move(rest));
    }

    state.failed = state.failed || !passed || sink.any_error();
    if (sink.went_further()) state.earlier = sink.record();
    Entry entry;
    entry.files = file;
    entry.errors = sink.errors();
    entry.warnings = sink.warnings();
    entry.hidden = sink.hidden();
    entry.slideshow_full = sink.slideshow_full();
    entry.shown = std::move(sink.shown());
    state.errors += entry.errors;
    state.warnings += entry.warnings;
    state.shown += static_cast<int>(entry.shown.size());
    if (entry.errors + entry.warnings == 0) return;
    state.last_entry = static_cast<int>(m_entries.size());
    m_entries.push_back(std::move(entry));
}

bool CheckReport::slideshow_full(const char* file) const {
    for (const FileState& state : m_files) {
        if (state.name != file || state.last_entry < 0) continue;
        if (m_entries[static_cast<std::size_t>(state.last_entry)].slideshow_full) return true;
    }
    return false;
}

void CheckReport::add_hint(const char* file, const std::string& hint) {
    const FileState& state = file_state(file);
    if (state.last_entry < 0) return;
    Entry& entry = m_entries[static_cast<std::size_t>(state.last_entry)];
    if (!entry.shown.empty()) entry.shown.back() += hint;
}

std::string CheckReport::entry_text(const Entry& entry, bool& said_cascade) {
    std::string text;
    for (const std::string& shown : entry.shown) text += shown;
    if (entry.hidden > 0) {
        text += "  ... and " + std::to_string(entry.hidden) + " more in " + entry.files +
                " (the first " + std::to_string(kShownPerFile) + " are shown).\n";
    }
    if (entry.errors + entry.warnings == 1) {
        text += std::string("  -> ") + (entry.errors == 1 ? "error" : "warning") + " in " +
                entry.files + "\n";
    } else {
        std::string what;
        if (entry.errors > 0) what = counted(entry.errors, "error");
        if (entry.errors > 0 && entry.warnings > 0) what += " and ";
        if (entry.warnings > 0) what += counted(entry.warnings, "warning");
        text += "  -> " + what + " in " + entry.files + "\n";
    }
    if (entry.errors > 1 && !said_cascade) {
        text += "  hint: an error can bring on the ones after it in its file: fix the first, "
                "then check again.\n";
        said_cascade = true;
    }
    return text;
}

InputCheckResult CheckReport::summary() const {
    InputCheckResult result{};
    bool said_cascade = false;
    for (const Entry& entry : m_entries) result.text += entry_text(entry, said_cascade);
    for (const FileState& state : m_files) {
        if (!state.counted) {
            result.track_failed = result.track_failed || state.failed;
            continue;
        }
        ++result.files_checked;
        result.files_with_errors += state.failed ? 1 : 0;
        result.errors += state.errors;
        result.warnings += state.warnings;
    }
    std::string counts = std::to_string(result.files_with_errors) + " with errors";
    if (result.files_with_errors > 0) counts += " (" + counted(result.errors, "error") + ")";
    result.text += "Checked " + counted(result.files_checked, "input file") + ": " + counts +
                   ", " + counted(result.warnings, "warning") + ".\n";
    return result;
}

}  // namespace talv
