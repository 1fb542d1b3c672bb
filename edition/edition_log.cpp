#include "edition_log.h"

#include <cstdint>
#include <span>

#include "failure_words.h"

namespace talv {

EditionLog::EditionLog() : m_tee([this](std::string_view text) { write(text); }) {
    m_createCode = platform().create_file(kEditionLogPath, m_file);
    if (m_createCode != kErrorSuccess) m_file = kNoHandle;
}

void EditionLog::note_if_missing() const {
    if (m_createCode == kErrorSuccess) return;
    out_printf("Note: \"%s\" cannot be written (%s); the run goes on without it.\n\n",
               kEditionLogPath, windows_error_words(m_createCode).c_str());
}

EditionLog::~EditionLog() {
    // The tee dies after this body, but nothing prints in between.
    if (m_file != kNoHandle) (void)platform().close_handle(m_file);  // written as it went
}

void EditionLog::write(std::string_view text) {
    if (m_file == kNoHandle) return;
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (platform().write_file(m_file, bytes) != kErrorSuccess) {
        // A full disk stops the log, not the run: the console still shows everything.
        (void)platform().close_handle(m_file);
        m_file = kNoHandle;
    }
}

}  // namespace talv
