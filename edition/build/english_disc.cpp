/*
 * Makes the English disc in a draft folder and gives it its final name only after what was written
 * has been read back and found right. Control runs inward: build_english_disc owns the draft
 * folder, write_and_prove holds the edition and writes the disc, and prove_and_name checks it and
 * commits the folder. A failure travels back out as a StepResult, and the draft is cleared away in
 * one place, the outermost function, so the inner steps simply return.
 */
#include "edition/build/english_disc.h"

#include <cstdint>
#include <string>

#include "common/draft_folder.h"
#include "common/output.h"
#include "common/platform.h"
#include "common/track_pair.h"
#include "common/track_units.h"
#include "disc/disc_proof.h"
#include "disc/disc_writer.h"
#include "edition/build/chd_disc.h"
#include "edition/run/edition_paths.h"

namespace talv {

namespace {

using ull = unsigned long long;

// When the result names no refused path, the draft folder is the one blamed. The read-only case
// gets advice instead of the system's words, but the numeric code is passed on either way.
StepResult folder_refused(const FolderResult& result, const char* what) {
    const std::string name = result.refused.empty() ? kEnglishDiscDraftPath : result.refused;
    const std::string why = result.read_only ? "read-only: make it writable or delete it"
                                             : error_words(result.code);
    return {static_cast<int>(result.code),
            std::string(what) + " (\"" + name + "\": " + why + ")"};
}

// The edition as just built, held so that nothing changes it while the disc is made of it.
class HeldEdition {
public:
    // A constructor has no result to return, so the first failure stays in m_code. Check code()
    // before using file() or size(): the size is asked for only once the hold succeeded.
    HeldEdition() {
        m_code = platform().hold_file(kHackableTrackPath, m_file);
        if (m_code == kErrorSuccess) m_code = platform().get_file_size(m_file, m_size);
    }
    // Tests the handle and not m_code, so a file that was held but could not be sized is closed
    // too.
    ~HeldEdition() {
        // Read-only: a failed close loses nothing.
        if (m_file != kNoHandle) (void)platform().close_handle(m_file);
    }
    // Two copies would close the same handle twice.
    HeldEdition(const HeldEdition&) = delete;
    HeldEdition& operator=(const HeldEdition&) = delete;

    WinError code() const { return m_code; }
    Handle file() const { return m_file; }
    std::uint64_t size() const { return m_size; }

private:
    Handle m_file = kNoHandle;
    WinError m_code = kErrorSuccess;
    std::uint64_t m_size = 0;
};

// Takes either kind of slash: "a/b\c.cue" gives "c.cue", and a path with no slash comes back
// whole.
std::string file_name(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The cue sheet comes last.
std::string cue_path_in(const std::string& folder, const WrittenDisc& disc) {
    // Only the name is kept, so the sheet can be shown under whichever folder is passed in. back()
    // needs at least one file in the list.
    return folder + "/" + file_name(disc.files.back().path);
}

// With -chd the CHD is made and proved in the draft too, so the folder takes its name whole.
StepResult prove_and_name(DraftFolder& folder, const EnglishDiscSource& source,
                          const WrittenDisc& disc, std::size_t tracks, bool make_chd) {
    const DiscProof proof = prove_english_disc(source, folder.draft_path());
    // A failed proof has no system code of its own, so -1 stands in for one.
    if (!proof.whole) return {-1, "the English disc read back is not as written: " + proof.failure};
    // Length is a warning and not a refusal: the disc is still named. At 75 sectors a second, 80 *
    // 60 * 75 = 360,000, so a disc of exactly 360,000 sectors passes silently and one of 360,001
    // is reported.
    if (disc.sectors > kEightyMinuteSectors) {
        out_printf("Warning: the English disc is %llu sectors long, over 80 minutes (%llu): many "
                   "burners and blanks take no more.\n",
                   static_cast<ull>(disc.sectors), static_cast<ull>(kEightyMinuteSectors));
    }
    ChdWriting chd;
    if (make_chd) {
        chd = write_english_chd(folder.draft_path(), file_name(disc.files.back().path));
        // Returning before the commit means a failed CHD costs the whole draft, the proved disc
        // included, while the earlier disc keeps its name.
        if (chd.result.stopped()) return chd.result;
    }
    // committed() decides here, not the code in the result: the folder can have its new name while
    // the result still carries an error about the earlier disc left aside. That case is only
    // reported, and the build counts as done.
    if (const FolderResult committed = folder.commit(); !folder.committed()) {
        return folder_refused(committed, "the English disc cannot take its folder's name");
    } else if (committed.left_aside) {
        out_printf("The earlier English disc, now \"%s\", could not be removed (%s); delete it.\n",
                   folder.aside_path().c_str(), error_words(committed.code).c_str());
    }
    out_printf("English disc built: %s (%llu tracks, %llu bytes).\n",
               cue_path_in(kEnglishDiscPath, disc).c_str(), static_cast<ull>(tracks),
               static_cast<ull>(disc.bytes));
    if (make_chd) {
        out_printf("Its CHD: %s/%s (%llu bytes), taken apart again by chdman and found the "
                   "same.\n",
                   kEnglishDiscPath, kEnglishChdName, static_cast<ull>(chd.bytes));
    }
    return {};
}

StepResult write_and_prove(DraftFolder& folder, const HeldDump& dump, bool make_chd) {
    // Declared first so that it outlives the writing and the proof, which both use its handle
    // through source. Checking it before the folder is created also means an unreadable edition
    // leaves no draft behind.
    const HeldEdition edition;
    if (edition.code() != kErrorSuccess) {
        return {static_cast<int>(edition.code()),
                "the edition cannot be read (" + error_words(edition.code()) + ")"};
    }
    const FolderResult made = folder.create();
    // Said before the code is looked at, because a stale draft may have gone even when the new
    // folder could not be made.
    if (made.stale_removed) {
        out_printf("An earlier run's unfinished \"%s\" was removed.\n", kEnglishDiscDraftPath);
    }
    if (made.code != kErrorSuccess) {
        return folder_refused(made, "the English disc's folder cannot be made");
    }
    // The last value is the original track's length turned from bytes into sectors.
    const EnglishDiscSource source{dump.sheet(), dump.tracks(), dump.files(), edition.file(),
                                   edition.size(), kOriginalTrackBytes / kSectorSize};
    const DiscWriting written = write_english_disc(source, folder.draft_path());
    if (!written.disc) {
        // The writer can fail with no system error; -1 then keeps the failure from carrying the
        // success code.
        const int code = written.code != kErrorSuccess ? static_cast<int>(written.code) : -1;
        return {code, "the English disc could not be written: " + written.error};
    }
    // Last look for Ctrl-C before the proof starts; the caller removes the finished but unproved
    // draft.
    if (interrupted()) return cancelled();
    return prove_and_name(folder, source, *written.disc, dump.tracks().tracks.size(), make_chd);
}

}  // namespace

StepResult build_english_disc(const HeldDump& dump, bool make_chd) {
    DraftFolder folder(kEnglishDiscDraftPath, kEnglishDiscPath);
    const StepResult built = write_and_prove(folder, dump, make_chd);
    // Nothing is left to clear up after a success, or after a failure that came before the folder
    // was made.
    if (!built.stopped() || !folder.made()) return built;
    // The outcome of the removal changes only the message: the caller still gets the failure that
    // stopped the build.
    if (const FolderResult removed = folder.remove(); removed.code != kErrorSuccess) {
        out_printf("The unfinished English disc \"%s\" could not be removed whole (%s); it is "
                   "no disc: delete it.\n",
                   kEnglishDiscDraftPath, error_words(removed.code).c_str());
    } else {
        out_printf("The unfinished English disc \"%s\" was removed.\n", kEnglishDiscDraftPath);
    }
    return built;
}

}  // namespace talv
