#include "check_report.h"

#include "common/output.h"

namespace talv {

CheckReport::FileState& CheckReport::file_state(const char* name) {
    for (FileState& state : m_files) {
        if (state.name == name) return state;
    }
    m_files.push_back({name, false});
    return m_files.back();
}

void CheckReport::run(const char* file, const std::function<bool()>& check) {
    run({file}, [&check] { return check() ? 0u : 1u; });
}

void CheckReport::run(std::initializer_list<const char*> files,
                      const std::function<unsigned()>& check) {
    bool skip = false;
    for (const char* file : files) skip = file_state(file).failed || skip;
    if (skip) return;

    unsigned blamed = 0;
    std::string messages;
    {
        OutputCapture capture;
        blamed = check();
        messages = capture.take();
    }
    if (blamed == 0) return;

    Failure failure{std::move(messages), {}};
    unsigned bit = 1;
    for (const char* file : files) {
        if ((blamed & bit) != 0) {
            file_state(file).failed = true;
            if (!failure.files.empty()) failure.files += " and ";
            failure.files += file;
        }
        bit <<= 1;
    }
    m_failures.push_back(std::move(failure));
}

InputCheckResult CheckReport::print() const {
    for (const Failure& failure : m_failures) {
        out_printf("%s", failure.messages.c_str());
        // Some of the programs' messages end without a line break.
        if (!failure.messages.empty() && failure.messages.back() != '\n') out_printf("\n");
        out_printf("  -> error in %s\n", failure.files.c_str());
    }
    InputCheckResult result{static_cast<int>(m_files.size()), 0};
    for (const FileState& state : m_files) result.files_with_errors += state.failed ? 1 : 0;
    out_printf("Checked %d input files: %d with errors.\n", result.files_checked,
               result.files_with_errors);
    return result;
}

}  // namespace talv
