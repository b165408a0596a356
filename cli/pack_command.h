// orvane pack: files and folders into one archive.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "file_time.h"
#include "pack_header.h"

namespace orvane::cli {

struct PackArguments {
    std::vector<std::string> paths;
    std::optional<std::string> output;    // -o ARCHIVE.hv3
    std::optional<std::string> infoFile;  // --info FILE.json
    // --title, --isbn, ... in the header record's order; override the --info document.
    std::array<std::optional<std::string>, pack::kTextFieldCount> texts;
    std::optional<std::string> mtime;  // --mtime: every file's and the archive's time
    std::vector<std::string> excludes;  // -x GLOB: files left out by their name in the archive
    bool quiet = false;
};

int RunPack(const PackArguments& arguments);

}  // namespace orvane::cli
