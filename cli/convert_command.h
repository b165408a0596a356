// orvane convert: an archive's entries into a ZIP, tar, 7z or cpio archive.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::cli {

struct ConvertArguments {
    std::string archive;
    std::string output;                 // OUT, or "-" for standard output
    std::optional<std::string> format;  // --format NAME; else from OUT's ending
    std::vector<std::string> includes;  // -i GLOB, as unpack chooses
    std::vector<std::string> excludes;  // -x GLOB
    bool quiet = false;
    bool assumeCrc32 = false;  // --crc32
};

int RunConvert(const ConvertArguments& arguments);

// --format's check: a format convert writes, or the message that lists them.
std::string ConvertFormatWord(const std::string& word);

}  // namespace orvane::cli
