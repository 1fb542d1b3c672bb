#include "edition/check/picture_check.h"

#include "common/output.h"
#include "edition/check/check_hints.h"
#include "patch/check.h"

namespace talv {

namespace {

// The patcher's loaders say only that a file could not be opened: one that could not be for
// another reason than its absence has the reason said after the message.
class LoadsWithCause : public LoadReport {
public:
    explicit LoadsWithCause(CheckReport& report) : m_report(report) {}

    void run(const char* file, const std::function<bool()>& load) override {
        m_report.run(file, [file, &load] {
            if (load()) return true;
            out_write(open_failure_words(open_failure_code(file)));
            return false;
        });
    }

private:
    CheckReport& m_report;
};

}  // namespace

void check_pictures(CheckReport& report) {
    LoadsWithCause loads(report);
    check_pictures_and_ipl_patch(loads);
}

}  // namespace talv
