#include "edition/edition_log.h"

#include <cstdint>
#include <span>
#include <string>

#include "common/view_fault.h"
#include "edition/run/failure_words.h"

namespace talv {

namespace {

// A file at the log's name that this run did not make: the one an earlier run left, which a
// user would take for this run's. One held by another program is there too.
bool earlier_log_there() {
    Handle file = kNoHandle;
    const WinError code = platform().open_file(kEditionLogPath, Access::Read, file);
    if (code == kErrorSuccess) (void)platform().close_handle(file);  // only looked at
    return code == kErrorSuccess || code == kErrorSharingViolation;
}

}  // namespace

EditionLog::EditionLog(Handle original)
    : m_tee([this](std::string_view text) { write(text); }) {
    m_created = m_file.create(original);
    if (m_created.code == kErrorSuccess) (void)copy_view_fault_words_to(m_file.handle());
}

std::string EditionLog::why_not_created() const {
    return refusal_words(m_created);
}

void EditionLog::note_if_missing() const {
    if (m_created.code == kErrorSuccess) return;
    out_printf("Note: \"%s\" cannot be written (%s); the run goes on without it.\n\n",
               kEditionLogPath, why_not_created().c_str());
}

void EditionLog::write(std::string_view printed) {
    if (!m_file.is_open()) return;
#if defined(_WIN32)
    // The console's C library writes each line end as CR LF; the log a user opens in Notepad
    // has them too.
    std::string lines;
    lines.reserve(printed.size() + printed.size() / 32);
    for (const char c : printed) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    const std::string_view text = lines;
#else
    const std::string_view text = printed;
#endif
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (const WinError code = m_file.write(bytes)) {
        // A full disk stops the log, not the run: the console still shows everything.
        m_writeCode = code;
        (void)m_file.close();
    }
}

int EditionLog::finish(int result) {
    if (m_created.code != kErrorSuccess) {
        // Another name of the original is no log of any run.
        if (!m_created.names_original && earlier_log_there()) {
            out_printf("\nThe log \"%s\" could not be made (%s): the \"%s\" there is from an "
                       "earlier run and does not tell of this one, so read this console "
                       "instead.\n",
                       kEditionLogPath, why_not_created().c_str(), kEditionLogPath);
        } else {
            out_printf("\nThe log \"%s\" could not be made (%s), so read this console "
                       "instead.\n",
                       kEditionLogPath, why_not_created().c_str());
        }
        return result != 0 ? result : static_cast<int>(m_created.code);
    }
    if (const WinError code = m_file.commit(); code != kErrorSuccess && m_writeCode == 0) {
        m_writeCode = code;
    }
    if (m_writeCode == kErrorSuccess) return result;
    out_printf("\nThe log \"%s\" could not be written whole (%s): it ends early, so read this "
               "console instead.\n",
               kEditionLogPath, error_words(m_writeCode).c_str());
    return result != 0 ? result : static_cast<int>(m_writeCode);
}

}  // namespace talv
