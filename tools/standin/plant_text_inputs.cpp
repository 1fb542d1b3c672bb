// Stand-in share: text/: weapon lists, credits, slide shows, dialogue scripts. Every line is
// invented for the stand-in; the shapes (message counts, lengths, kern escapes, clears) are
// what the compilers accept.
#include <string>

#include "contributions.h"
#include "text_inputs.h"

namespace talv::standin {

namespace {

const std::string kBom = "\xEF\xBB\xBF";

// clang-format off
constexpr const char* aSpeakers[] = {"Mira", "Captain Oda", "Tess", "Old Varn", "Pilot"};
constexpr const char* aDialogueLines[] = {
    "Systems are green.", "Hold this line.",   "Scouts ahead.",     "Fuel at half.",
    "Keep moving!",       "Watch the ridge.",  "Signal is weak.",   "We go at dawn.",
    "Shields holding.",   "Stay close.",       "Target in sight.",  "Report back.",
};
// clang-format on

// One dialogue script: conversations of two messages (an even message leads to the next, an
// odd one ends with 0), so "-ham", which chains every message to the next, shows.
std::string dialogue_script(const char* file, std::uint32_t messages, bool crlf) {
    const char* const eol = crlf ? "\r\n" : "\n";
    std::string text = kBom + "; Stand-in dialogue for " + file + eol;
    for (std::uint32_t k = 0; k < messages; ++k) {
        const std::uint32_t next = k % 2 == 0 && k + 1 < messages ? k + 1 : 0;
        text += std::string("{") + aSpeakers[k % 5] + "} " + std::to_string(k % 8) + " " +
                std::to_string(k) + " 20 " + std::to_string(next) + eol;
        text += std::string("  {") + aDialogueLines[k % 12] + "} 30" + eol;
        text += std::string("  {") + aDialogueLines[(k + 5) % 12] + "} 45" + eol;
        text += std::string("0") + eol;
    }
    return text;
}

std::string weapon_list(const char* family) {
    // clang-format off
    static constexpr const char* aKinds[] = {"Pulse Gun", "Arc Lance", "Rail Bolt", "Flak Pod",
                                             "Ion Beam",  "Seeker",    "Mortar",    "Shock Net"};
    // clang-format on
    std::string text = kBom + "; Stand-in weapon descriptions (" + family + ")\n";
    for (int n = 0; n < 40; ++n) {
        // "<kind> <family letter><mark>", at most 18 bytes
        text += std::string("{") + aKinds[n % 8] + " " + family[0] + std::to_string(n / 8 + 1) +
                "}" + (n % 4 == 3 ? "\n" : " ");
    }
    return text;
}

std::string credits() {
    return kBom +
           "; Stand-in credits: one string per line, {} is an empty line\r\n"
           "{STAND-IN CREDITS}\r\n"
           "{}\r\n"
           "{English script}\r\n"
           "{A. Writer|1s and B. Editor}\r\n"
           "{}\r\n"
           "{Tools and testing}\r\n"
           "{The Kit Team}\r\n"
           "{}\r\n"
           "{Thank you for playing!}\r\n";
}

std::string intro_script(int k) {
    std::string text = kBom + "; Stand-in slide show " + std::to_string(k) + "\n";
    // delay, name, lines with their EOL delays, a clear, more lines, 0
    text += "30 {Narrator}\n  {Long ago, the colony slept.} 90\n  {Then the signal came.} 60\n 1\n";
    text += "  {Scene " + std::to_string(k) + " begins.} 45\n0\n";
    text += "15 {Mira} {We answer it to|1day.} 80 1 0\n";
    return text;
}

}  // namespace

std::span<const DialogueScriptFile> dialogue_script_files() {
    // clang-format off
    static constexpr DialogueScriptFile aFiles[] = {
        {"text/script_a1.txt",  7,  308},
        {"text/script_a2.txt",  8,  460},
        {"text/script_a3.txt", 11,  648},
        {"text/script_a4.txt",  7,  384},
        {"text/script_a5.txt",  6,  528},
        {"text/script_a6.txt", 16, 1032},
        {"text/script_a7.txt", 18, 1184},
        {"text/script_s1.txt",  5,  272},
        {"text/script_s2.txt", 10,  612},
        {"text/script_s3.txt", 13,  748},
        {"text/script_s4.txt",  9,  536},
        {"text/script_s5.txt",  8,  696},
        {"text/script_s6.txt", 23, 1596},
        {"text/script_s7.txt", 22, 1768},
    };
    // clang-format on
    return aFiles;
}

void plant_text_inputs(TrackImage&, const WorkFolder& work) {
    bool crlf = false;
    for (const DialogueScriptFile& file : dialogue_script_files()) {
        work.write_text(file.path, dialogue_script(file.path, file.messages, crlf));
        crlf = !crlf;  // both line-end styles are in use
    }
    work.write_text("text/weapon-strings-anime.txt", weapon_list("Anime"));
    work.write_text("text/weapon-strings-kelmorvin.txt", weapon_list("Kelmorvin"));
    work.write_text("text/credits.txt", credits());
    for (int k = 0; k < 10; ++k) {
        work.write_text("text/intro_s" + std::to_string(k) + ".txt", intro_script(k));
    }
}

}  // namespace talv::standin
