// The stand-in dialogue scripts' shapes: each script must hold its level rows' message count
// and fit their space.
#pragma once

#include <cstdint>
#include <span>

namespace talv::standin {

struct DialogueScriptFile {
    const char* path;
    std::uint32_t messages;
    std::uint32_t space;
};

std::span<const DialogueScriptFile> dialogue_script_files();

}  // namespace talv::standin
