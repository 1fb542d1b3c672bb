/*
 * Turns a CHD into a BIN/CUE the run can read, by way of the external chdman program. The header
 * is read first, because its logical size bounds what the extraction can write; the drive's room
 * is checked against that before the draft folder and its two empty files are made. Only then does
 * chdman run, overwriting those files. Failures travel back as a StepResult that stops the
 * sequence, and the holder's destructor removes files and folder however far it got.
 */
#include "edition/dump/chd_dump.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "common/ascii.h"
#include "common/mapped_file.h"
#include "common/output.h"
#include "common/platform.h"
#include "common/positional_read.h"
#include "disc/sector_codec.h"
#include "edition/run/held_original.h"

namespace talv {

namespace {

constexpr char kChdSuffix[] = ".chd";

// The name the BIN/CUE takes: the CHD's own, so the dump's messages name what the user gave;
// "dump" when it would not fit in a cue sheet's FILE line.
std::string last_part(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Works only on a path names_chd accepts: the suffix length is subtracted unchecked and would wrap
// on a shorter name. "../dump/game.CHD" gives "game.CHD", then "game".
std::string dump_name(const std::string& chd_path) {
    std::string name = last_part(chd_path);
    name.resize(name.size() - (sizeof kChdSuffix - 1));
    // A path such as "dump/.chd" passes names_chd, yet its last part is nothing but the suffix.
    if (name.empty()) return "dump";
    for (const char c : name) {
        // A quote would end the quoted name in the FILE line early. The cast keeps bytes from 0x80
        // up, as in UTF-8 names, from counting as negative and so as control characters.
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) return "dump";
    }
    return name;
}

std::string removed_words(const std::string& path) {
    return "The unfinished \"" + path + "\" was removed.\n";
}

// A CHD header's fields, big-endian: its tag, then its length and version; the logical size
// is at byte 32 from version 5 on, at byte 28 in versions 3 and 4.
constexpr char kChdTag[] = "MComprHD";
// Enough for the furthest field read, the 8 bytes at offset 32 in version 5.
constexpr std::size_t kChdHeaderBytes = 40;

// Each step moves the earlier bytes up by eight bits, so 00 00 01 02 gives 258. A count above 8
// would push the first bytes out of the value.
std::uint64_t big_endian(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// A non-empty error is what marks a refusal. The code stays kErrorSuccess when the file could be
// read but its content or place rules it out; extract() then ends with -1 instead of a system
// code.
ChdHeader header_refused(WinError code, std::string why) {
    ChdHeader header;
    header.code = code;
    header.error = std::move(why);
    return header;
}

}  // namespace

bool names_chd(std::string_view path) {
    const std::string_view suffix = kChdSuffix;
    // Strictly longer, so a bare ".chd" does not count, and the substr start cannot wrap.
    return path.size() > suffix.size() &&
           same_word(path.substr(path.size() - suffix.size()), suffix);
}

bool chdman_on_path() { return platform().program_on_path(kChdman) == kErrorSuccess; }

void say_chdman_missing(const char* cannot) {
    out_printf("chdman is not on the PATH, so %s.\n"
               "Install it with \"apt-get install mame-tools\" on Debian, or on Windows put "
               "chdman.exe from a MAME release\n"
               "(https://www.mamedev.org/release.html) in a folder on the PATH.\n",
               cannot);
}

// The argv list must end with a null pointer. Success takes both a clean start and exit code 0;
// cancellation is told apart from failure so that the run ends with its own words for it.
StepResult run_chdman(const char* const* argv, const char* what) {
    int exit_code = -1;
    out_flush();  // chdman's own lines follow ours
    const WinError code = platform().run_child_process(argv, exit_code);
    if (code == kErrorSuccess && exit_code == 0) return {};
    if (code == kErrorCancelled) return cancelled();
    if (code == kErrorFileNotFound || code == kErrorPathNotFound) {
        say_chdman_missing(("it cannot " + std::string(what)).c_str());
        return {-1, "chdman is not on the PATH"};
    }
    if (code != kErrorSuccess) {
        return {static_cast<int>(code), "chdman could not be started to " + std::string(what) +
                                            " (" + error_words(code) + ")"};
    }
    return {-1, "chdman failed to " + std::string(what) + " (exit code " +
                    std::to_string(exit_code) + ")"};
}

ChdHeader read_chd_header(const std::string& path) {
    MappedFile held;
    const MappedFile::Opened opened = held.open_sized_mapping(path.c_str());
    // Tested ahead of the general failure below, so that an oversized file gets its own
    // explanation.
    if (opened.failed == MappedFile::Step::BadSize) {
        return header_refused(kErrorSuccess, "is 4 GiB or more, too large for a CD's CHD");
    }
    if (opened.code != kErrorSuccess) {
        return header_refused(opened.code, "cannot be opened (" + error_words(opened.code) + ")");
    }
    const Handle file = held.file();
    std::array<std::uint8_t, kChdHeaderBytes> bytes{};
    const WinError read = read_exactly(file, 0, bytes);
    // The run removes that folder, and whatever is in it, before chdman reads the CHD.
    const bool in_extraction =
        names_file((std::string(kDumpFromChdPath) + "/" + last_part(path)).c_str(), file);
    const std::string_view tag(reinterpret_cast<const char*>(bytes.data()), sizeof kChdTag - 1);
    // A file shorter than the header ends the read early and is called no CHD, not a read error.
    // The tag is compared only after a full read.
    if (read == kErrorHandleEof || (read == kErrorSuccess && tag != kChdTag)) {
        return header_refused(kErrorSuccess, "is no CHD (no CHD header at its start)");
    }
    if (read != kErrorSuccess) {
        return header_refused(read, "cannot have its header read (" + error_words(read) + ")");
    }
    // Reported only once the tag has matched, so a file that is no CHD is told that first.
    if (in_extraction) {
        return header_refused(kErrorSuccess, std::string("lies in \"") + kDumpFromChdPath +
                                                 "/\", which this run replaces; move it "
                                                 "elsewhere first");
    }
    const std::uint64_t version = big_endian(bytes.data() + 12, 4);
    if (version < 3 || version > 5) {
        return header_refused(kErrorSuccess, "is a CHD of version " + std::to_string(version) +
                                                 ", which this kit does not know");
    }
    ChdHeader header;
    header.logical_bytes = big_endian(bytes.data() + (version >= 5 ? 32 : 28), 8);
    return header;
}

DumpFromChd::DumpFromChd(std::string chd_path)
    : m_chd(std::move(chd_path)),
      m_name(dump_name(m_chd)),
      m_folder(kDumpFromChdPath, std::string(kDumpFromChdPath) + "-unused"),
      m_cue(m_folder.inside(m_name + ".cue"), removed_words(m_folder.inside(m_name + ".cue"))),
      m_bin(m_folder.inside(m_name + ".bin"), removed_words(m_folder.inside(m_name + ".bin"))) {}

// The files go before the folder that holds them. Their own results are dropped; what is left
// behind shows in the folder's result, the one reported.
DumpFromChd::~DumpFromChd() {
    (void)m_bin.remove();
    (void)m_cue.remove();
    if (const FolderResult removed = m_folder.remove(); removed.code != kErrorSuccess) {
        out_printf("The dump taken from the CHD, \"%s\", could not be removed whole (%s); delete "
                   "it.\n",
                   kDumpFromChdPath, error_words(removed.code).c_str());
    }
}

std::string DumpFromChd::cue_path() const { return m_cue.path(); }

StepResult DumpFromChd::extract(DumpRun rest) {
    const ChdHeader header = read_chd_header(m_chd);
    if (!header.error.empty()) {
        out_printf("The dump \"%s\" cannot be used: it %s.\n", m_chd.c_str(),
                   header.error.c_str());
        // A refusal without a system code still has to stop the run with a non-zero exit code.
        const int code = header.code != kErrorSuccess ? static_cast<int>(header.code) : -1;
        return {code, "the CHD " + header.error};
    }
    // chdman writes no more than the CHD's logical size, and a short cue sheet.
    const std::uint64_t extraction = header.logical_bytes + kChdOverheadBytes;
    // The dump's real size and sector layout are unknown until chdman has run, so the estimate
    // takes the logical size and whole raw sectors in their place.
    rest.dump_bytes = header.logical_bytes;
    rest.data_sector_bytes = kRawSectorBytes;
    const RunRoom room = dump_run_room(rest);
    const std::string words = "the dump taken from the CHD" +
                              (room.words.empty() ? std::string() : ", " + room.words);
    // The extraction and the run's later output are on the drive together, so their sum must fit.
    // This comes before the folder is made, so a refusal leaves nothing new behind.
    if (StepResult refused = check_run_room(extraction + room.bytes, words); refused.stopped()) {
        return refused;
    }
    if (StepResult made = make_folder(); made.stopped()) return made;
    if (StepResult named = make_names_new(); named.stopped()) return named;
    out_printf("The dump is taken out of the CHD \"%s\" by chdman, into \"%s/\" (removed at the "
               "end of the run):\n",
               m_chd.c_str(), kDumpFromChdPath);
    // Named copies keep the text alive while argv points into it.
    const std::string cue = m_cue.path(), bin = m_bin.path();
    const char* const argv[] = {kChdman, "extractcd", "-f",        "-i", m_chd.c_str(),
                                "-o",    cue.c_str(), "-ob",       bin.c_str(), nullptr};
    if (StepResult ran = run_chdman(argv, "take the dump out of the CHD"); ran.stopped()) {
        return ran;
    }
    // An interrupt can arrive while chdman still ends normally; without this the run would go on
    // to read the dump.
    if (interrupted()) return cancelled();
    return {};
}

StepResult DumpFromChd::make_folder() {
    const FolderResult made = m_folder.create();
    if (made.stale_removed) {
        out_printf("An earlier run's unfinished \"%s\" was removed.\n", kDumpFromChdPath);
    }
    if (made.code == kErrorSuccess) return {};
    // The entry that blocked the folder is named when there is one, otherwise the folder itself.
    const std::string name = made.refused.empty() ? kDumpFromChdPath : made.refused;
    const std::string why = made.read_only ? "read-only: make it writable or delete it"
                                           : error_words(made.code);
    return {static_cast<int>(made.code),
            "the folder for the dump taken from the CHD cannot be made (\"" + name + "\": " +
                why + ")"};
}

// chdman writes with -f only into names this run has just made new and empty, and closed; so
// a view fault, which removes registered files, takes them too.
StepResult DumpFromChd::make_names_new() {
    for (DraftFile* file : {&m_cue, &m_bin}) {
        NewFileResult made = file->create(kNoHandle);
        // A failed close takes the same way out as a failed create, since chdman must not start on
        // a file still held here.
        if (made.code == kErrorSuccess) made.code = file->close();
        if (made.code == kErrorSuccess) continue;
        return {static_cast<int>(made.code), "\"" + file->path() + "\" cannot be made new (" +
                                                 error_words(made.code) + ")"};
    }
    return {};
}

}  // namespace talv
