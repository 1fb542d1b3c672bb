// Tally of the input check. Each check runs with its output held back; only a failing one has
// its messages printed, after all checks, followed by a line naming the file it blames.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "input_check.h"

namespace talv {

class CheckReport {
public:
    // A check of one file: true when it passes.
    void run(const char* file, const std::function<bool()>& check);

    // A check that reads several files together; it returns which of them to blame (bit k for
    // the k-th), 0 when it passes. Skipped when one of them has failed already: its later uses
    // would only repeat the message.
    void run(std::initializer_list<const char*> files, const std::function<unsigned()>& check);

    // Every failure's messages and its file line, then the summary line.
    [[nodiscard]] InputCheckResult print() const;

private:
    struct FileState {
        std::string name;
        bool failed;
    };
    struct Failure {
        std::string messages;
        std::string files;  // "a" or "a and b"
    };
    FileState& file_state(const char* name);

    std::vector<FileState> m_files;  // in the order first checked
    std::vector<Failure> m_failures;
};

}  // namespace talv
