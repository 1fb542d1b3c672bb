// The patch made for the edition a build replaces: it must go with that edition, and stay with it
// when the new edition cannot take its name. So it is renamed aside before the edition's rename,
// put back when that rename fails, and removed once it succeeded. Every removal of an old patch
// is here, the one a patch run makes of a patch still at its names too.
#pragma once

#include <array>

#include "common/platform.h"
#include "edition/run/failure_words.h"

namespace talv {

class OldPatch {
public:
    explicit OldPatch(Handle original) : m_original(original) {}
    // Puts back what is still aside: a run that stops in between keeps the old patch.
    ~OldPatch() { put_back(); }
    OldPatch(const OldPatch&) = delete;
    OldPatch& operator=(const OldPatch&) = delete;

    // Renames the patch and its note, where there, to their aside names (a stale one there is
    // removed first). Why not, said, with everything put back; nothing if done.
    [[nodiscard]] StepResult set_aside();
    // The edition's rename failed: the patch goes back to its name.
    void put_back();
    // The edition has its name now: the old patch is removed, and said so.
    void remove();

private:
    Handle m_original;
    std::array<bool, 2> m_aside{};  // per name of kOldPatchNames
};

// An earlier patch still at the patch's own names was made for an earlier edition: removed
// before a patch is made, with_bin the BIN patch's name too. One that cannot go stops there,
// said so, so the message never says a patch went that is still there.
[[nodiscard]] StepResult remove_earlier_patch(Handle original, bool with_bin = false);

// The English disc was replaced: a BIN patch made for the one before it is removed, and said
// so (or that it could not be, so the user deletes it).
void remove_replaced_disc_patch(Handle original);

}  // namespace talv
