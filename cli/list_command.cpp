// orvane list: the file table, as a table of text or as JSON, of the entries -i and -x choose.
#include <cstdio>

#include "archive_json.h"
#include "archive_text.h"
#include "commands.h"
#include "entry_selection.h"
#include "messages.h"
#include "show_archive.h"
#include "typed_patterns.h"

namespace orvane::cli {

namespace {

// The entries the patterns choose, as unpack would choose them; each include that matched none
// is told on stderr as unpack tells it, and is a problem.
std::vector<bool> ChosenEntries(const CHv3Reader& reader, const std::string& argument,
                                const std::vector<std::u16string>& includes,
                                const std::vector<std::u16string>& excludes, bool& problem) {
    if (includes.empty() && excludes.empty()) {
        return {};
    }
    EntrySelection selection(includes, excludes);
    std::vector<bool> chosen = ChooseEntries(reader.Entries(), selection);
    for (const std::u16string& pattern : selection.UnmatchedIncludes()) {
        report::PrintArchiveItemLine(stderr, argument, pattern, _("no entry matches"));
        problem = true;
    }
    return chosen;
}

}  // namespace

int RunList(const ListArguments& arguments) {
    const auto includes = PatternsOf(arguments.includes);
    const auto excludes = PatternsOf(arguments.excludes);
    if (!includes || !excludes) {
        return report::kExitUsage;
    }
    const listing::TableForm form = arguments.form;
    return ShowArchives(
        arguments.archives, arguments.json,
        [&](const CHv3Reader& reader, const std::string& argument, std::FILE* out, bool& problem) {
            listing::WriteFileTableText(reader, form, out, ChosenEntries(reader, argument, *includes, *excludes, problem));
        },
        [&](const CHv3Reader& reader, const std::string& argument, bool& problem) {
            return listing::FileTableJson(reader, ChosenEntries(reader, argument, *includes, *excludes, problem));
        });
}

}  // namespace orvane::cli
