// The proof of an English disc, by reading back what write_english_disc wrote: each data sector
// the English track gave checked at its address (sync, address, mode, EDC, ECC) and its user
// data held to the English ISO's; the dump's bytes held to the dump (audio, the pregap, all
// around the data track), the postgap to the dump's sectors given their new addresses; the cue
// sheet read by the kit's own reader to the tracks the writer meant, and held to its text.
#pragma once

#include <string>

#include "disc_writer.h"

namespace talv {

struct DiscProof {
    bool whole = false;
    std::string failure;  // the first thing wrong: the file, and its sector, byte or line, and why
};

// Proves the disc that write_english_disc(source, draft_folder) wrote.
[[nodiscard]] DiscProof prove_english_disc(const EnglishDiscSource& source,
                                           const std::string& draft_folder);

}  // namespace talv
