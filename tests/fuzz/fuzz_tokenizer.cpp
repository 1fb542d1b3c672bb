// Arbitrary bytes as a script file through the tokenizer: tokens stay inside the buffer, lines
// only grow, an error prints one message and a clean run prints none.
#include "patch/patch_run.h"
#include "patch/text/script_tokenizer.h"
#include "text_fuzz_support.h"

using namespace talv;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::make_fuzzer_paths_absolute(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::enter_work_folder();
    fuzz::write_script("text/fuzz.txt", data, size);
    OutputCapture capture;
    PatchRun run;
    ScriptBuffer buffer;
    // A load that fails must already have printed its single message, and there is no token left
    // to check.
    if (!load_script_file(run.tokenizer, "text/fuzz.txt", kDialogueFileMessages, buffer)) {
        fuzz::check_messages(false, capture.text());
        return 0;
    }
    const std::uint8_t* const start = buffer.data();
    const std::uint8_t* const end = start + buffer.size();
    // Read after the load, so the first token is compared with the line number the load left
    // behind.
    std::int64_t line = run.tokenizer.nScriptLine;
    for (;;) {
        const int token = get_token(run.tokenizer);
        if (run.tokenizer.nScriptLine < line) fuzz::fail("line number went back");
        line = run.tokenizer.nScriptLine;
        // These two codes are the only way out of the loop; a tokenizer that reaches neither shows
        // up as a libFuzzer timeout.
        if (token == TOKEN_EOF || token == TOKEN_ERROR) {
            fuzz::check_messages(token == TOKEN_EOF, capture.text());
            // The extra call is made after an error too, but its result counts only after EOF. It
            // comes after the message check, so what it prints is not judged.
            if (get_token(run.tokenizer) != token && token == TOKEN_EOF) fuzz::fail("EOF did not repeat");
            break;
        }
        // A token may end exactly at end, and the cursor may stand there; one byte further fails.
        if (run.tokenizer.pTokenText == nullptr || run.tokenizer.pTokenText < start + 3 ||
            run.tokenizer.pTokenText + run.tokenizer.nTokenLength > end || run.tokenizer.pScriptCursor > end) {
            fuzz::fail("token outside the buffer");
        }
        if (token == TOKEN_NUMBER) {
            if (run.tokenizer.nTokenLength < 1) fuzz::fail("empty number");
            (void)get_token_number(run.tokenizer);
        } else if (token != TOKEN_STRING) {
            fuzz::fail("unknown token code");
        }
    }
    return 0;
}
