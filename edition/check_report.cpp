/*
 * Runs the input checks with their output captured and prints what was kept only at the end. Each
 * failing check, and each script compile with something new to say, adds one entry, while a state
 * per file name holds its totals, its failed flag and the index of its latest entry. A file that
 * has failed is not checked again. Hints are added to the latest entry after a run, so they must
 * come before the final print.
 */
#include "check_report.h"

#include <utility>

#include "check_hints.h"
#include "common/output.h"
#include "patch/text/script_errors.h"

namespace talv {

namespace {

// Cuts what a compile prints into its messages, each with its hints: the sink hears of every
// message right after it was printed.
class ScriptMessages : public ScriptIssueSink {
public:
    struct Message {
        std::string text;
        bool warning;
        bool slideshow_full;
    };

    // Takes what was printed since the last message, so it has to be called once per message and
    // right after it. The added newline keeps the hints on lines of their own.
    void issue(const ScriptTokenizer& tokenizer, ScriptIssue kind,
               const std::uint8_t* at) override {
        std::string text = m_capture.take();
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (kind == ScriptIssue::kNoByteOrderMark) {
            // Without both pointers the size is 0, and the hint then speaks of an empty file.
            const auto size = tokenizer.pScriptEnd != nullptr && at != nullptr
                                  ? static_cast<std::size_t>(tokenizer.pScriptEnd - at)
                                  : 0;
            text += byte_order_mark_hint(at, size);
        } else {
            text += character_hints(tokenizer, at);
        }
        // A long line is the one issue kept as a warning; every other kind makes the file fail.
        m_messages.push_back({std::move(text), kind == ScriptIssue::kLongLine,
                              kind == ScriptIssue::kSlideShowFull});
    }

    // The warning is built here and not printed by the compile, so any output still waiting is put
    // in front of it. It does not fail the file.
    void masked_number(const ScriptTokenizer& tokenizer, const char* field, std::uint64_t value,
                       std::uint32_t stored) override {
        m_messages.push_back(
            {m_capture.take() + masked_number_warning(tokenizer, field, value, stored), true,
             false});
    }

    // What the compile printed after its last message: a "Processing" line when it passed.
    std::string rest() { return m_capture.take(); }
    std::vector<Message>& messages() { return m_messages; }

private:
    OutputCapture m_capture;
    std::vector<Message> m_messages;
};

std::string counted(int count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

// Finds the state by name or adds it, so merely asking about a file puts it in the summary. Adding
// one can move the vector's elements: don't keep a returned reference across a call with a new
// name.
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
    // The braces choose the list overload. Passing the plain name would choose this same function
    // again and never end.
    run({file}, [&check] { return check() ? 0u : 1u; });
}

void CheckReport::run_track(const char* file, const std::function<bool()>& check) {
    // Set before the check, so that print leaves the track out of the file totals whether it
    // passes or fails.
    file_state(file).counted = false;
    run(file, check);
}

void CheckReport::run(std::initializer_list<const char*> files,
                      const std::function<unsigned()>& check) {
    bool skip = false;
    // file_state stands before the || so that it runs for every name: all the files are registered
    // even when the check is skipped.
    for (const char* file : files) skip = file_state(file).failed || skip;
    if (skip) return;

    unsigned blamed = 0;
    std::string messages;
    {
        OutputCapture capture;
        blamed = check();
        messages = capture.take();
    }
    // A passing check's output is dropped here.
    if (blamed == 0) return;

    if (!messages.empty() && messages.back() != '\n') messages += '\n';  // some end without one
    Entry entry;
    entry.shown.push_back({std::move(messages), false, false});
    unsigned bit = 1;
    // Bit k belongs to the k-th name: with two files, 2 blames just the second and 3 gives "a and
    // b". In that last case the entry has one error, but each file's own total grows, so the
    // summary counts two.
    for (const char* file : files) {
        if ((blamed & bit) != 0) {
            FileState& state = file_state(file);
            state.failed = true;
            ++state.errors;
            ++state.shown;
            // The entry is pushed after the loop, so the present size is the index it will get.
            state.last_entry = static_cast<int>(m_entries.size());
            if (!entry.files.empty()) entry.files += " and ";
            entry.files += file;
            entry.errors = 1;  // one message, blamed on each file it names
        }
        bit <<= 1;
    }
    m_entries.push_back(std::move(entry));
}

void CheckReport::run_script(const char* file, ScriptTokenizer& tokenizer,
                             const std::function<bool()>& compile) {
    if (file_state(file).failed) return;
    bool passed = false;
    std::vector<ScriptMessages::Message> messages;
    std::string rest;
    {
        // The messages are moved out and the tokenizer's pointer is cleared before this block
        // ends, since the sink is gone after it.
        ScriptMessages sink;  // holds back all the compile prints, as its own capture
        tokenizer.pIssueSink = &sink;
        passed = compile();
        tokenizer.pIssueSink = nullptr;
        rest = sink.rest();
        messages = std::move(sink.messages());
    }
    bool any_error = false;
    for (const ScriptMessages::Message& message : messages) {
        any_error = any_error || !message.warning;
    }
    // A failure whose message went past the sink is still shown.
    if (!passed && !any_error) {
        messages.push_back({rest.empty() ? "(no message)\n" : rest, false, false});
    }

    FileState& state = file_state(file);
    // Set before repeated messages are skipped, so a failure counts even if its text was seen
    // before. Warnings alone leave the file passed.
    state.failed = state.failed || !passed || any_error;
    Entry entry;
    entry.files = file;
    for (ScriptMessages::Message& message : messages) {
        if (!state.seen.insert(message.text).second) continue;  // an earlier row's compile said it
        ++(message.warning ? state.warnings : state.errors);
        ++(message.warning ? entry.warnings : entry.errors);
        // The cap covers all the file's runs together. With 25 new messages in a first compile, 20
        // are shown and 5 only counted, and a later compile's entry may show none.
        if (state.shown >= kShownPerFile) {
            ++entry.hidden;
            continue;
        }
        ++state.shown;
        entry.shown.push_back({std::move(message.text), message.warning, message.slideshow_full});
    }
    // With nothing new there is no entry, and last_entry still points to the earlier one.
    if (entry.errors + entry.warnings == 0) return;
    state.last_entry = static_cast<int>(m_entries.size());
    m_entries.push_back(std::move(entry));
}

// Searches the states itself, because file_state would add an unknown name and this method is
// const.
bool CheckReport::slideshow_full(const char* file) const {
    for (const FileState& state : m_files) {
        if (state.name != file || state.last_entry < 0) continue;
        const Entry& entry = m_entries[static_cast<std::size_t>(state.last_entry)];
        for (const Diagnostic& shown : entry.shown) {
            if (shown.slideshow_full) return true;
        }
    }
    return false;
}

// Does nothing for a file without an entry, or when its latest entry has only hidden messages. The
// set of seen texts keeps the message without the hint, so a repeat is still recognised.
void CheckReport::add_hint(const char* file, const std::string& hint) {
    const FileState& state = file_state(file);
    if (state.last_entry < 0) return;
    Entry& entry = m_entries[static_cast<std::size_t>(state.last_entry)];
    if (!entry.shown.empty()) entry.shown.back().text += hint;
}

InputCheckResult CheckReport::print() const {
    bool said_cascade = false;
    for (const Entry& entry : m_entries) {
        for (const Diagnostic& shown : entry.shown) out_write(shown.text);
        if (entry.hidden > 0) {
            out_printf("  ... and %d more in %s (the first %d are shown).\n", entry.hidden,
                       entry.files.c_str(), kShownPerFile);
        }
        // A single message gets no number, as in "-> error in a"; otherwise the counts are joined,
        // as in "2 errors and 1 warning".
        if (entry.errors + entry.warnings == 1) {
            out_printf("  -> %s in %s\n", entry.errors == 1 ? "error" : "warning",
                       entry.files.c_str());
        } else {
            std::string what;
            if (entry.errors > 0) what = counted(entry.errors, "error");
            if (entry.errors > 0 && entry.warnings > 0) what += " and ";
            if (entry.warnings > 0) what += counted(entry.warnings, "warning");
            out_printf("  -> %s in %s\n", what.c_str(), entry.files.c_str());
        }
        // Given once per print, after the first entry with several errors.
        if (entry.errors > 1 && !said_cascade) {
            out_printf("  hint: an error can bring on the ones after it in its file: fix the "
                       "first, then check again.\n");
            said_cascade = true;
        }
    }
    InputCheckResult result{};
    for (const FileState& state : m_files) {
        // The track only sets its own flag; its errors and warnings stay out of the totals.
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
    out_printf("Checked %s: %s, %s.\n", counted(result.files_checked, "input file").c_str(),
               counts.c_str(), counted(result.warnings, "warning").c_str());
    return result;
}

}  // namespace talv
