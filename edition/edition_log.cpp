#include "edition_log.h"

#include <cstdint>
#include <span>
#include <string>

#include "failure_words.h"

namespace talv {

EditionLog::EditionLog() : m_tee([this](std::string_view text) { write(text); }) {
    m_createCode = m_file.create(kEditionLogPath);
}

void EditionLog::note_if_missing() const {
    if (m_createCode == kErrorSuccess) return;
    out_printf("Note: \"%s\" cannot be written (%s); the run goes on without it.\n\n",
               kEditionLogPath, error_words(m_createCode).c_str());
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
    if (m_file.write(bytes) != kErrorSuccess) {
        // A full disk stops the log, not the run: the console still shows everything.
        (void)m_file.close();
    }
}

}  // namespace talv
