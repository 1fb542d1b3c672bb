#include "edition/build/verdict.h"

#include <cstdint>

#include "common/output.h"
#include "common/track_pair.h"
#include "edition/build/fresh_track.h"
#include "edition/build/old_patch.h"
#include "edition/run/edition_paths.h"
#include "edition/run/new_file.h"

namespace talv {

namespace {

using ull = unsigned long long;

// Nothing made from an original that changed can be trusted.
StepResult original_changed(DraftFile& draft, const StepResult& changed) {
    out_printf("\n");
    discard_draft(draft);
    say_original_changed(changed, "the edition built from it was removed");
    return {changed.exit_code, changed.why, true};
}

// The old edition there cannot be replaced: the edition stays under its draft's name, which is
// said with its figures, and the old patch stays with the old edition.
StepResult built_under_draft_name(WinError code, Handle original, std::uint64_t size,
                                  std::uint32_t crc) {
    const NewFileResult why = name_refusal(kHackableTrackPath, code, original);
    out_printf("\nUnable to give the new edition the name \"%s\" (%s): the old edition there "
               "cannot be replaced%s.\n"
               "English edition built, but only as \"%s\" (%llu bytes, CRC32 %08x): close the "
               "program that holds the old one and run again, or rename it yourself.\n",
               kHackableTrackPath, refusal_words(why).c_str(),
               why.read_only ? "" : " (an emulator may have it open, or it is not a file)",
               kEditionDraftPath, static_cast<ull>(size), crc);
    return {static_cast<int>(code), "", true};
}

}  // namespace

StepResult name_the_edition(DraftFile& draft, const BuiltTrackPlan& plan,
                            const CheckedOriginal& original) {
    const BuiltTrackCheck checked = check_built_track(draft.handle(), plan, original);
    // A read stopped by Ctrl-C tells nothing of either track.
    if (interrupted()) return cancelled();
    if (checked.built.stopped()) return checked.built;
    if (checked.original_changed.stopped()) {
        return original_changed(draft, checked.original_changed);
    }
    OldPatch old_patch(original.file);
    if (StepResult aside = old_patch.set_aside(); aside.stopped()) return aside;
    // The edition's name, held all the while; it stays the draft on failure.
    if (const WinError code = draft.commit(kHackableTrackPath)) {
        old_patch.put_back();
        (void)draft.commit();  // kept by choice under its own name; see DraftFile::commit
        return built_under_draft_name(code, original.file, plan.size, checked.crc);
    }
    old_patch.remove();
    out_printf("\nEnglish edition built: %s (%u bytes, CRC32 %08x).\n", kHackableTrackPath,
               static_cast<unsigned>(plan.size), checked.crc);
    return {};
}

}  // namespace talv
