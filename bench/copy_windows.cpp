// The plain-copy contender of bench/patch_fresh_run.sh: copies byte ranges of one file into
// the same places of another, as cp would copy them, one read and one write per range.
//
//   copy_windows SOURCE TARGET < ranges     (one "offset length" pair per line, decimal or 0x)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "use: copy_windows SOURCE TARGET < ranges\n";
        return 2;
    }
    std::ifstream source(argv[1], std::ios::binary);
    std::fstream target(argv[2], std::ios::binary | std::ios::in | std::ios::out);
    if (!source || !target) {
        std::cerr << "copy_windows: cannot open " << (source ? argv[2] : argv[1]) << "\n";
        return 1;
    }
    std::vector<char> bytes;
    std::string offset_text;
    std::string length_text;
    while (std::cin >> offset_text >> length_text) {
        const auto offset = static_cast<std::streamoff>(std::stoull(offset_text, nullptr, 0));
        const auto length = static_cast<std::size_t>(std::stoull(length_text, nullptr, 0));
        bytes.resize(length);
        source.seekg(offset);
        source.read(bytes.data(), static_cast<std::streamsize>(length));
        target.seekp(offset);
        target.write(bytes.data(), source.gcount());
        if (!source || !target) {
            std::cerr << "copy_windows: range " << offset_text << " " << length_text << " failed\n";
            return 1;
        }
    }
    target.flush();
    return target ? 0 : 1;
}
