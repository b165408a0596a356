// orvane list: the file table, as a table of text or as JSON.
#include <cstdio>

#include "archive_json.h"
#include "archive_text.h"
#include "commands.h"
#include "console_output.h"
#include "show_archive.h"

namespace orvane::cli {

int RunList(const std::string& archive, bool json, TableForm form) {
    return ShowArchive(archive, [json, form](const CHv3Reader& reader, std::FILE* out) {
        if (json) {
            WriteText(out, FileTableJson(reader) + "\n");
        } else {
            WriteFileTableText(reader, form, out);
        }
    });
}

}  // namespace orvane::cli
