// Test helper: writes an archive whose entries bear the names given (UTF-8), for the shell tests.
// Usage: make_named_archive OUTPUT NAME...
#include <cstdio>
#include <string>
#include <vector>

#include <utf8cpp/utf8.h>

#include "test_archives.h"
#include "temp_dir.h"

int main(int argc, char** argv) {
    using namespace orvane::testing;
    if (argc < 2) {
        std::fputs("usage: make_named_archive OUTPUT NAME...\n", stderr);
        return 2;
    }
    std::vector<EntrySpec> entries;
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        entries.push_back({utf8::utf8to16(name), AsciiBytes(name)});
    }
    WriteFile(argv[1], BuildArchive(entries));
    return 0;
}
