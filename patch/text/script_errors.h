// How the text compilers refuse a script: the message names the tokenizer's current line and
// file, and the compiler stops. The input check hands the tokenizer a sink instead: then every
// message is passed to it and the compiler goes on at the next place its format allows.
#pragma once

#include <cstdint>
#include <optional>

#include "patch/text/script_issue_sink.h"
#include "patch/tokenizer_state.h"

namespace talv {

// True when the tokenizer reports to a sink: the compile goes on after an error.
[[nodiscard]] inline bool goes_on(const ScriptTokenizer& tokenizer) {
    return tokenizer.pIssueSink != nullptr;
}

// True when an issue's message is to be printed: always in a build; never in a quiet look
// ahead; in the check while its sink keeps texts.
[[nodiscard]] inline bool prints_issues(const ScriptTokenizer& tokenizer) {
    if (tokenizer.bQuiet) return false;
    return tokenizer.pIssueSink == nullptr || tokenizer.pIssueSink->wants_text();
}

// Hands an issue whose message is already printed to the sink, if any.
void note_issue(const ScriptTokenizer& tokenizer, ScriptIssue kind,
                const std::uint8_t* at = nullptr);

// Prints message, a format whose only conversions are the line ("%d") and then the file
// ("%s"), with the tokenizer's current line and file. Always false, so a compiler can
// `return script_error(...)`.
[[nodiscard]] bool script_error(const ScriptTokenizer& tokenizer, const char* message);

// The same about the byte at (for the check's hints), with its kind.
[[nodiscard]] bool script_error_at(const ScriptTokenizer& tokenizer, const char* message,
                                   const std::uint8_t* at,
                                   ScriptIssue kind = ScriptIssue::kError);

// An error that leaves the file's shape intact (a bad value, a bad character in a text):
// prints it as script_error does; true when the compile goes on as if it were right.
[[nodiscard]] bool script_error_goes_on(const ScriptTokenizer& tokenizer, const char* message,
                                        const std::uint8_t* at = nullptr);

// The number of token (the current one) when it is a TOKEN_NUMBER from lo to hi. Otherwise
// nothing: after a TOKEN_ERROR (its message is out already), after printing missing for any
// other token, or out_of_range for a number outside lo..hi (both through script_error). A
// compile that goes on gets a number outside lo..hi back after its message.
[[nodiscard]] std::optional<std::int32_t> token_number_in(const ScriptTokenizer& tokenizer, int token,
                                                          std::int32_t lo, std::int32_t hi,
                                                          const char* missing,
                                                          const char* out_of_range);

// The same for the next token.
[[nodiscard]] std::optional<std::int32_t> next_number_in(ScriptTokenizer& tokenizer, std::int32_t lo,
                                                         std::int32_t hi, const char* missing,
                                                         const char* out_of_range);

// After a broken unit (a message) that began at the token text `failed`: moves the cursor to
// the start of the next line, from the cursor's own on, that holds a unit's start after it as
// `starts` (reading a copy of the tokenizer, quietly) sees it, or to the end of the file. False
// only in a build, which does not go on.
[[nodiscard]] bool resync_at_unit(ScriptTokenizer& tokenizer, const std::uint8_t* failed,
                                  bool (*starts)(ScriptTokenizer& peek,
                                                 const std::uint8_t* failed));

}  // namespace talv
