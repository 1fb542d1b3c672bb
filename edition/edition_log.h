// "edition.log": a copy of everything a run prints, for a user whose window has closed.
#pragma once

#include <string>
#include <string_view>

#include "common/draft_file.h"
#include "common/output.h"
#include "common/platform.h"
#include "edition/run/new_file.h"

namespace talv {

inline constexpr char kEditionLogPath[] = "edition.log";

class EditionLog {
public:
    // Makes the log new at its own name (a stale link to the held original is removed as a
    // link) and tees out_printf into it; a log that cannot be made leaves the run to go on
    // without it.
    explicit EditionLog(Handle original);
    EditionLog(const EditionLog&) = delete;
    EditionLog& operator=(const EditionLog&) = delete;

    // Says so when the log could not be created (after the banner, which comes first).
    void note_if_missing() const;

    // At the end of the run: keeps the log, closed, and, when it could not be made or written
    // whole, says so on the console (a file left at its name is an earlier run's, and said so);
    // that turns a result of 0 into the failure's code.
    [[nodiscard]] int finish(int result);

private:
    void write(std::string_view text);
    [[nodiscard]] std::string why_not_created() const;

    // Declared before the tee, so the tee stops copying before the file closes. A fault leaves
    // it: the fault's words are copied into it.
    DraftFile m_file{kEditionLogPath};
    NewFileResult m_created;
    WinError m_writeCode = kErrorSuccess;  // the first failed write or close
    OutputTee m_tee;
};

}  // namespace talv
