// "edition.log": a copy of everything a run prints, for a user whose window has closed.
#pragma once

#include <string_view>

#include "common/created_file.h"
#include "common/output.h"
#include "common/platform.h"

namespace talv {

inline constexpr char kEditionLogPath[] = "edition.log";

class EditionLog {
public:
    // Creates (or empties) the log through the platform seam and tees out_printf into it; a
    // log that cannot be created leaves the run to go on without it.
    EditionLog();
    EditionLog(const EditionLog&) = delete;
    EditionLog& operator=(const EditionLog&) = delete;

    // Says so when the log could not be created (after the banner, which comes first).
    void note_if_missing() const;

private:
    void write(std::string_view text);

    // Written as it went: a close has nothing left to lose. Declared before the tee, so the tee
    // stops copying before the file closes.
    CreatedFile m_file;
    WinError m_createCode = kErrorSuccess;
    OutputTee m_tee;
};

}  // namespace talv
