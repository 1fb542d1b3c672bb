// Test helper for run_child_process: writes each argument after the first to the file the first
// names, one per line in brackets, and exits with 7 so the exit code's way back is seen too.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 2;
    for (int i = 2; i < argc; ++i) std::fprintf(out, "[%s]\n", argv[i]);
    std::fclose(out);
    return 7;
}
