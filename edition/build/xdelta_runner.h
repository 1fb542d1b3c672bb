// What every patch of a run made by xdelta3 shares: its drafts, xdelta3 run by name with notes
// while it works, the words for a failed or stopped run, and the proof that applies a patch to
// a draft of its own and compares it byte for byte with what it must give.
#pragma once

#include <string>
#include <vector>

#include "common/draft_file.h"
#include "common/platform.h"
#include "edition/run/failure_words.h"

namespace talv {

inline constexpr char kXdelta[] = "xdelta3";

// xdelta3 that runs this long is noted, again and again, so a user sees it still works.
inline constexpr unsigned kXdeltaNoteSeconds = 30;

// A patch's draft and proof: made new and empty, closed, then written by xdelta3 by name.
// Whatever stops the step removes them, a view fault too; the proof goes once compared, and the
// draft becomes the patch once proved. Destroyed proof first, as discard() removes them.
struct PatchDrafts {
    // name: the patch as the words call it ("patch").
    PatchDrafts(const char* name, const char* draft_path, const char* proof_path);

    const char* name;
    DraftFile draft;
    DraftFile proof;
    // The caller's drafts that go with these (the parts a patch is made from).
    std::vector<DraftFile*> inputs;

    // Now, before words that say they went. A failed removal only leaves a stray file, which
    // the next run replaces with a new one.
    void discard();
};

// "The unfinished \"<path>\" was removed.\n": what a view fault says of a draft it removed.
[[nodiscard]] std::string removed_words(const char* path);

// Ctrl-C in a stage (who is the stage) or between two (who is the run): the drafts go first,
// then the words say so.
[[nodiscard]] StepResult stopped(PatchDrafts& drafts, const char* who, const char* what);

// Runs xdelta3 with argv (argv[0] is kXdelta), with a note every kXdeltaNoteSeconds. When it
// could not run or failed, removes the drafts and says why.
[[nodiscard]] StepResult run_xdelta(PatchDrafts& drafts, const char* const* argv,
                                    const char* what);

// xdelta3 writes with -f only into names this run has just made new and empty, and closed.
[[nodiscard]] StepResult make_names_new(PatchDrafts& drafts, Handle original);

// The files a proof works on, and what its words call them: "The <patch> turns the <source>
// into a <piece> that differs from the <target> ...", "compare the <patched> with the <target>".
struct ProofFiles {
    const char* source_path;
    const char* target_path;
    const char* source;
    const char* target;
    const char* patched;
    const char* piece;
};

// The patch (the drafts' draft) applied to the source, into the proof, must give the target
// byte for byte; the proof goes whatever it finds, and every draft when it fails.
[[nodiscard]] StepResult prove_patch(PatchDrafts& drafts, const ProofFiles& files);

}  // namespace talv
