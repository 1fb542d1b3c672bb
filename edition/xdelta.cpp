#include "xdelta.h"

#include <cstdint>

#include "common/output.h"
#include "common/platform.h"
#include "common/track_pair.h"
#include "common/whole_file.h"
#include "file_compare.h"

namespace talv {

namespace {

constexpr char kXdelta[] = "xdelta3";

// A file the run made and must not leave behind; a failed delete only leaves a stray file,
// which the next run overwrites (-f).
void remove_file(const char* path) { (void)platform().delete_file(path); }

// Runs xdelta3 with argv (argv[0] is "xdelta3"). Prints why when it could not run or failed.
bool run_xdelta(const char* const* argv, const char* what, int& result) {
    int exit_code = -1;
    out_flush();  // xdelta3's own lines follow ours
    const WinError code = platform().run_child_process(argv, exit_code);
    if (code == kErrorFileNotFound || code == kErrorPathNotFound) {
        out_printf("xdelta3 is not on the PATH, so the distribution patch cannot be made.\n"
                   "Install it with \"apt-get install xdelta3\" on Debian, or on Windows put "
                   "xdelta3.exe from the xdelta3 release\n"
                   "(https://github.com/jmacd/xdelta-gpl/releases) in a folder on the PATH.\n");
        result = -1;
        return false;
    }
    if (code != kErrorSuccess) {
        out_printf("Unable to start xdelta3 (Windows error %d)!\n", static_cast<int>(code));
        result = static_cast<int>(code);
        return false;
    }
    if (exit_code != 0) {
        out_printf("xdelta3 failed to %s (exit code %d)!\n", what, exit_code);
        result = -1;
        return false;
    }
    return true;
}

// 0 when it cannot be had: the figure is only reported.
std::uint64_t size_of(const char* path) {
    WholeFile file;
    if (file.open(path, kAnySize) != WholeFileStatus::Loaded) return 0;
    return file.size();
}

}  // namespace

int make_distribution_patch() {
    out_printf("Making the distribution patch \"%s\" with xdelta3 ...\n", kDistributionPatchPath);
    // A patch from an earlier run was made for an earlier edition.
    remove_file(kDistributionPatchPath);
    int result = 0;
    const char* const encode[] = {kXdelta, "-e", "-9", "-f", "-s", kOriginalTrackPath,
                                  kHackableTrackPath, kPatchDraftPath, nullptr};
    if (!run_xdelta(encode, "make the patch", result)) {
        remove_file(kPatchDraftPath);
        return result;
    }

    const char* const decode[] = {kXdelta, "-d", "-f", "-s", kOriginalTrackPath,
                                  kPatchDraftPath, kPatchProofPath, nullptr};
    const bool applied = run_xdelta(decode, "apply the patch to the original", result);
    const FileComparison proof =
        applied ? compare_files(kPatchProofPath, kHackableTrackPath) : FileComparison{};
    remove_file(kPatchProofPath);
    if (!applied) {
        remove_file(kPatchDraftPath);
        return result;
    }
    if (proof.code != kErrorSuccess) {
        out_printf("Unable to compare the patched original with the edition (Windows error %d)!\n"
                   "The patch file was removed.\n",
                   static_cast<int>(proof.code));
        remove_file(kPatchDraftPath);
        return static_cast<int>(proof.code);
    }
    if (!proof.same) {
        if (proof.first_size != proof.second_size) {
            out_printf("The patch turns the original into %llu bytes, not the edition's %llu!\n",
                       static_cast<unsigned long long>(proof.first_size),
                       static_cast<unsigned long long>(proof.second_size));
        } else {
            out_printf("The patch turns the original into a track that differs from the edition "
                       "at 0x%08llx!\n",
                       static_cast<unsigned long long>(proof.difference));
        }
        out_printf("The patch file was removed.\n");
        remove_file(kPatchDraftPath);
        return -1;
    }
    if (const WinError code = platform().move_file(kPatchDraftPath, kDistributionPatchPath)) {
        out_printf("Unable to name the proved patch \"%s\" (Windows error %d)!\n"
                   "The patch file was removed.\n",
                   kDistributionPatchPath, static_cast<int>(code));
        remove_file(kPatchDraftPath);
        return static_cast<int>(code);
    }
    out_printf("Distribution patch \"%s\": %llu bytes; applied to the original it gives the "
               "edition byte for byte.\n",
               kDistributionPatchPath,
               static_cast<unsigned long long>(size_of(kDistributionPatchPath)));
    return 0;
}

}  // namespace talv
