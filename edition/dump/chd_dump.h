// A dump given as a CHD (a .chd, in any letter case): taken apart by chdman into a BIN/CUE in a
// draft folder of the run's own, read from there as any dump is, and removed with the run. And
// chdman itself, which the English disc's CHD is made with too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/draft_file.h"
#include "common/draft_folder.h"
#include "edition/dump/dump_step.h"
#include "edition/run/failure_words.h"

namespace talv {

inline constexpr char kChdman[] = "chdman";
// Where the dump is taken out of the CHD for the run.
inline constexpr char kDumpFromChdPath[] = "../english-cd/disc-from-chd.draft";

// The path ends in ".chd", in any letter case.
[[nodiscard]] bool names_chd(std::string_view path);

// Whether chdman is there to be run, asked without running it.
[[nodiscard]] bool chdman_on_path();

// Says that chdman is missing, so `cannot` (as in "the dump in the CHD cannot be read"), and
// what to install.
void say_chdman_missing(const char* cannot);

// Runs chdman with argv (argv[0] is kChdman); its own lines follow ours. Why it could not run
// or failed (its exit code) comes back, for the step's stop line; one missing is said so.
[[nodiscard]] StepResult run_chdman(const char* const* argv, const char* what);

// What a CHD's header says: its logical size, which bounds the BIN/CUE chdman gives of it.
struct ChdHeader {
    WinError code = kErrorSuccess;
    std::string error;  // why it is no CHD this run can take ("is no CHD ..."), when it is not
    std::uint64_t logical_bytes = 0;
};
[[nodiscard]] ChdHeader read_chd_header(const std::string& path);

// The CHD's BIN/CUE, made in kDumpFromChdPath and removed with this holder, whatever ended the
// run; a view fault removes its files too. Destroy it only after the dump held of it (Windows
// removes no held file).
class DumpFromChd {
public:
    explicit DumpFromChd(std::string chd_path);
    ~DumpFromChd();
    DumpFromChd(const DumpFromChd&) = delete;
    DumpFromChd& operator=(const DumpFromChd&) = delete;

    // Checks the drive's room for the extraction and for what the run writes after it (rest,
    // its dump's size and sectors bounded by the CHD's), makes the folder new (a stale one
    // removed and said) and has chdman take the dump out of the CHD into it.
    [[nodiscard]] StepResult extract(DumpRun rest);

    // The cue sheet chdman wrote, for the dump's reader.
    [[nodiscard]] std::string cue_path() const;

private:
    [[nodiscard]] StepResult make_folder();
    [[nodiscard]] StepResult make_names_new();

    std::string m_chd;
    std::string m_name;  // of the cue sheet and the BIN, without their suffixes
    DraftFolder m_folder;
    DraftFile m_cue;  // files after the folder: they go first
    DraftFile m_bin;
};

}  // namespace talv
