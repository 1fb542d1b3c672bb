// "edition.log": a copy of everything a run prints, for a user whose window has closed.
#pragma once

#include <string_view>

#include "common/output.h"
#include "common/platform.h"

namespace talv {

inline constexpr char kEditionLogPath[] = "edition.log";

class EditionLog {
public:
    // Creates (or empties) the log through the platform seam and tees out_printf into it. A
    // log that cannot be created is said so on the console; the run goes on without it.
    EditionLog();
    ~EditionLog();
    EditionLog(const EditionLog&) = delete;
    EditionLog& operator=(const EditionLog&) = delete;

private:
    void write(std::string_view text);

    Handle m_file = kNoHandle;
    OutputTee m_tee;
};

}  // namespace talv
