// orvane list: the file table, as a table of text or as JSON.
#include <cstdio>

#include "archive_json.h"
#include "archive_text.h"
#include "commands.h"
#include "show_archive.h"

namespace orvane::cli {

int RunList(const std::vector<std::string>& archives, bool json, listing::TableForm form) {
    return ShowArchives(
        archives, json, [form](const CHv3Reader& reader, std::FILE* out) { listing::WriteFileTableText(reader, form, out); },
        [](const CHv3Reader& reader) { return listing::FileTableJson(reader); });
}

}  // namespace orvane::cli
