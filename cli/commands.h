// The commands of orvane, one file each (unpack_command.cpp, list_command.cpp, ...); each returns
// the process's exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive_text.h"

namespace orvane::cli {

struct UnpackArguments {
    std::vector<std::string> paths;
    std::optional<std::string> outputParent;  // -o DIR; made with its missing parents
    std::optional<std::string> into;          // -C DIR: the entries straight into DIR, made like -o's
    bool quiet = false;
    std::vector<std::string> includes;  // -i GLOB, as typed (UTF-8)
    std::vector<std::string> excludes;  // -x GLOB
    bool keepOldFiles = false;          // -k
    bool verbose = false;               // -v
    bool touch = false;                 // --touch: files keep the time they are written at
    unsigned jobs = 0;  // -j N; 0: the number of online CPUs, at most 4
    bool noVerify = false;  // --no-verify: no comparison with the stored checksums
    bool assumeCrc32 = false;  // --crc32: the stored checksums are CRC-32, whatever the archive says
};

struct CatOptions {
    bool noVerify = false;     // --no-verify
    bool assumeCrc32 = false;  // --crc32
};

struct TestOptions {
    bool quiet = false;        // -q
    bool assumeCrc32 = false;  // --crc32
};

int RunUnpack(const UnpackArguments& arguments);
// list and info: each archive in turn, headed by its name when there are several (show_archive.h).
// list shows the entries that the -i and -x patterns choose, as unpack would.
struct ListArguments {
    std::vector<std::string> archives;
    bool json = false;
    listing::TableForm form = listing::TableForm::Short;
    std::vector<std::string> includes;  // -i GLOB, as typed (UTF-8)
    std::vector<std::string> excludes;  // -x GLOB
};
int RunList(const ListArguments& arguments);
int RunInfo(const std::vector<std::string>& archives, bool json, bool allFields);
// Each named entry's data on stdout, in the order given, compared with its stored checksum
// unless `noVerify`.
int RunCat(const std::string& archive, const std::vector<std::string>& names, const CatOptions& options);
// Reads every entry of each archive; "ARCHIVE: OK (...)" for each sound one whose checksums were
// all compared, else what was done instead, unless `quiet`.
int RunTest(const std::vector<std::string>& archives, const TestOptions& options);

}  // namespace orvane::cli
