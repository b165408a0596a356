// orvane info: the header record, as labelled lines or as JSON.
#include <cstdio>

#include "archive_json.h"
#include "archive_text.h"
#include "commands.h"
#include "console_output.h"
#include "show_archive.h"

namespace orvane::cli {

int RunInfo(const std::string& archive, bool json, bool allFields) {
    return ShowArchive(archive, [json, allFields](const CHv3Reader& reader, std::FILE* out) {
        WriteText(out, json ? HeaderRecordJson(reader) + "\n" : HeaderRecordText(reader, allFields));
    });
}

}  // namespace orvane::cli
