// What a go-on compile tells the input check besides the text it prints: each issue as it is
// met, where the tokenizer stood. A build has no sink.
#pragma once

#include <cstdint>

#include "patch/tokenizer_state.h"

namespace talv {

enum class ScriptIssue : std::uint8_t {
    kError,
    kNoByteOrderMark,  // the file does not start with EF BB BF
    kNotOpened,        // the file could not be opened (the message gives no cause)
    kSlideShowFull,    // the slide-show buffer or its pointer table is full
    kLongLine,         // a warning: the line is stored whole
};

// What the input check learns of a compile besides the printed text.
class ScriptIssueSink {
public:
    virtual ~ScriptIssueSink() = default;
    // Right after the issue's message was printed (or, when wants_text() said no, right where
    // it would have been); at is the byte it is about, or null.
    virtual void issue(const ScriptTokenizer& tokenizer, ScriptIssue kind,
                       const std::uint8_t* at) = 0;
    // A number stored in fewer bits than it holds (the build says nothing of it).
    virtual void masked_number(const ScriptTokenizer& tokenizer, const char* field,
                               std::uint64_t value, std::uint32_t stored) = 0;
    // False once the sink keeps no more message texts: the compile then prints none, so an
    // error costs no formatting.
    [[nodiscard]] virtual bool wants_text() const { return true; }
    // True once the sink only counts: a run of like errors may then be handed over as one
    // tally, as if each had been passed to issue() in turn.
    [[nodiscard]] virtual bool tallies_only() const { return false; }
    virtual void tally(const ScriptTokenizer& tokenizer, ScriptIssue kind, std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; ++i) issue(tokenizer, kind, nullptr);
    }
};

}  // namespace talv
