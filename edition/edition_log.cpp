/*
 * Copies the run's printed text into the log file through a tee that calls write for each piece.
 * The first failure is remembered and the file closed, after which text goes to the console only.
 * finish comes last and turns that failure into a message and, if needed, an exit code.
 */
#include "edition_log.h"

#include <cstdint>
#include <span>

#include "failure_words.h"

namespace talv {

EditionLog::EditionLog(Handle original)
    : m_tee([this](std::string_view text) { write(text); }) {
    m_created = create_new_file(kEditionLogPath, original, m_file);
}

void EditionLog::note_if_missing() const {
    if (m_created.code == kErrorSuccess) return;
    out_printf("Note: \"%s\" cannot be written (%s); the run goes on without it.\n\n",
               kEditionLogPath,
               (m_created.names_original ? not_created_words(m_created)
                                         : windows_error_words(m_created.code))
                   .c_str());
}

void EditionLog::write(std::string_view text) {
    if (!m_file.is_open()) return;
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // Closing on the first failure also protects its code: later calls return at the test above.
    if (const WinError code = m_file.write(bytes)) {
        // A full disk stops the log, not the run: the console still shows everything.
        m_writeCode = code;
        (void)m_file.close();
    }
}

// The file is closed before the message is printed, so the message stays out of the log.
int EditionLog::finish(int result) {
    if (const WinError code = m_file.close(); code != kErrorSuccess && m_writeCode == 0) {
        m_writeCode = code;
    }
    if (m_writeCode == kErrorSuccess) return result;
    out_printf("\nThe log \"%s\" could not be written whole (%s): it ends early, so read this "
               "console instead.\n",
               kEditionLogPath, windows_error_words(m_writeCode).c_str());
    // The run's own failure wins: 5 stays 5, while 0 with a write code of 112 returns 112.
    return result != 0 ? result : static_cast<int>(m_writeCode);
}

}  // namespace talv
