/*
 * Fills a list of 40 fixed-width records from the strings of a script file, writing straight into
 * the caller's memory. read_weapon_str_file gives each string the next record through
 * put_weapon_record and accepts the file only if exactly 40 were found. Since nothing is buffered,
 * a failure partway leaves the records already written in the list.
 */
#include "weapon_strings.h"

#include <cstring>

#include "common/output.h"
#include "patch/driver/handler_checks.h"
#include "patch/handlers.h"
#include "script_errors.h"
#include "script_tokenizer.h"

namespace talv {

namespace {

// Returns false in every case, so callers can return its result. The issue is noted even when
// nothing is printed.
[[nodiscard]] bool wrong_record_count(const ScriptTokenizer& tokenizer, std::size_t count) {
    if (prints_issues(tokenizer)) {
        out_printf("Found %d messages in file \"%s\" (expected 40)!\nAborting!\n",
                   static_cast<int>(count), tokenizer.pScriptName);
    }
    note_issue(tokenizer, ScriptIssue::kError);
    return false;
}

// The current string token into record: blanked first, then the text (7-bit ASCII only).
[[nodiscard]] bool put_weapon_record(const ScriptTokenizer& tokenizer, std::uint8_t* record) {
    // A text of 5 bytes is thus followed by 13 blanks.
    std::memset(record, ' ', kWeaponTextSize);
    std::int32_t length = tokenizer.nTokenLength;
    if (length > static_cast<std::int32_t>(kWeaponTextSize)) {
        if (!script_error_goes_on(tokenizer, "Weapon description too long (18 char max) at line %lld in file \"%s\"!\nAborting!\n")) {
            return false;
        }
        length = static_cast<std::int32_t>(kWeaponTextSize);  // a compile that goes on keeps the record's width
    }
    // Limits the report to one for each record, at its first byte of 0x80 or above; bytes cut off
    // by the width are not looked at.
    bool reported = false;
    for (std::int32_t i = 0; i < length; ++i) {
        if (tokenizer.pTokenText[i] >= 0x80 && !reported) {
            if (!script_error_goes_on(tokenizer, "Found Shift-JIS instead of ASCII at line %lld in file \"%s\"!\nAborting!\n",
                                      tokenizer.pTokenText + i)) {
                return false;
            }
            reported = true;
        }
        record[i] = tokenizer.pTokenText[i];
    }
    return true;
}

}  // namespace

bool read_weapon_str_file(PatchRun& run, const char* path, std::span<std::uint8_t> list) {
    if (list.size() < kWeaponListSize) {
        out_printf("No room for the weapon strings of file \"%s\" (760 bytes)!\nAborting!\n", path);
        return false;
    }
    ScriptTokenizer& tokenizer = run.tokenizer;
    ScriptBuffer buffer;
    if (!load_script_file(tokenizer, path, kWeaponFileMessages, buffer)) return false;

    std::size_t count = 0;
    // A compile that goes on passes over a number or a broken entry; a 41st entry stops it.
    for (int token = get_token(tokenizer); token != TOKEN_EOF; token = get_token(tokenizer)) {
        if (token == TOKEN_ERROR) {
            if (goes_on(tokenizer)) continue;
            return false;
        }
        if (token == TOKEN_NUMBER) {
            if (script_error_goes_on(tokenizer, "Expected a string (weapon description) at line %lld in file \"%s\"!\nAborting!\n")) {
                continue;
            }
            return false;
        }
        // Counting before the write keeps a 41st string out of the list. Record 40 starts at 39 *
        // 19 = 741 and ends at 760.
        if (++count > kWeaponRecords) return wrong_record_count(tokenizer, count);
        if (!put_weapon_record(tokenizer, list.data() + (count - 1) * kWeaponRecordSize)) return false;
    }
    // Only a short list fails here, as a long one has already returned.
    if (count != kWeaponRecords) return wrong_record_count(tokenizer, count);
    ++run.nTextStringGroups;
    return true;
}

bool read_weapon_str_anime(PatchRun& run, const PatchRecord& record, const WindowPtrs& window) {
    if (!open_handler("read_weapon_str_anime", record, window, kWeaponListSize)) return false;
    return read_weapon_str_file(run, kWeaponStringsAnime,
                                window.hack_span(record.ram_offset, kWeaponListSize));
}

}  // namespace talv
