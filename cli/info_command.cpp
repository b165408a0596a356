// orvane info: the header record, as labelled lines or as JSON.
#include <cstdio>

#include "archive_json.h"
#include "archive_text.h"
#include "commands.h"
#include "console_output.h"
#include "show_archive.h"

namespace orvane::cli {

int RunInfo(const std::vector<std::string>& archives, bool json, bool allFields) {
    return ShowArchives(
        archives, json,
        [allFields](const CHv3Reader& reader, const std::string&, std::FILE* out, bool&) {
            platform::WriteText(out, listing::HeaderRecordText(reader, allFields));
        },
        [](const CHv3Reader& reader, const std::string&, bool&) { return listing::HeaderRecordJson(reader); },
        false);
}

}  // namespace orvane::cli
