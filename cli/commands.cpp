// The commands of orvane; each returns the process's exit status.
#include "commands.h"

#include <cstdio>

#include "archive_json.h"
#include "archive_path.h"
#include "archive_text.h"
#include "cli_platform.h"
#include "console_output.h"
#include "diagnostics.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "messages.h"
#include "native_path.h"
#include "unpack_archive.h"
#include "utf16_text.h"

namespace orvane::cli {

namespace {

// Opens one archive for list and info, reporting any trouble on stderr.
template <typename Render>
int ShowArchive(const std::string& argument, Render render) {
    CHv3Reader reader;
    if (!OpenArchiveArgument(argument, reader)) {
        return kExitWarning;
    }
    render(reader, stdout);
    return FinishStandardOutput();
}

// The patterns as the UTF-16 texts names are matched with; nothing (after a line on stderr)
// when one is not valid UTF-8, since no name could then be matched as the user meant.
std::optional<std::vector<std::u16string>> PatternsOf(const std::vector<std::string>& typed) {
    std::vector<std::u16string> patterns;
    for (const std::string& pattern : typed) {
        const std::optional<std::u16string> converted = Utf8ToUtf16(pattern);
        if (!converted) {
            PrintProblem(stderr, _("a pattern that is not valid UTF-8"), pattern);
            return std::nullopt;
        }
        patterns.push_back(*converted);
    }
    return patterns;
}

}  // namespace

int RunUnpack(const UnpackArguments& arguments) {
    const InterruptCatcher interrupt;
    CliPlatform platform(stderr, !arguments.quiet && IsTerminal(stderr));
    UnpackOptions options;
    if (arguments.outputParent) {
        options.outputParent = PathFromUtf8(*arguments.outputParent).make_preferred();
        platform.SetOutputParent(*options.outputParent);
    }
    options.stopRequested = &interrupt.StopRequest();
    const auto includes = PatternsOf(arguments.includes);
    const auto excludes = PatternsOf(arguments.excludes);
    if (!includes || !excludes) {
        return kExitUsage;
    }
    options.includes = *includes;
    options.excludes = *excludes;
    options.keepOldFiles = arguments.keepOldFiles;
    options.keepTimes = arguments.keepTimes;
    if (arguments.verbose) {
        platform.ListFiles(stdout, arguments.outputParent);
    }
    options.workers = arguments.jobs;
    for (const std::string& argument : arguments.paths) {
        if (interrupt.Caught()) {
            break;
        }
        platform.BeginArchive(argument);
        if (const std::optional<NativeString> path = AbsoluteArchivePath(argument)) {
            UnpackHv3(*path, platform, options);
        } else {
            ReportUnusablePath(argument);
            platform.CountProblem();
        }
        platform.EndArchive();  // erases the progress line, also after a stop
    }
    if (interrupt.Caught()) {
        interrupt.EndBySignal();
    }
    const int output = FinishStandardOutput();  // the -v listing
    return platform.Problems() == 0 ? output : kExitWarning;
}

int RunList(const std::string& archive, bool json, TableForm form) {
    return ShowArchive(archive, [json, form](const CHv3Reader& reader, std::FILE* out) {
        if (json) {
            WriteText(out, FileTableJson(reader) + "\n");
        } else {
            WriteFileTableText(reader, form, out);
        }
    });
}

int RunInfo(const std::string& archive, bool json, bool allFields) {
    return ShowArchive(archive, [json, allFields](const CHv3Reader& reader, std::FILE* out) {
        WriteText(out, json ? HeaderRecordJson(reader) + "\n" : HeaderRecordText(reader, allFields));
    });
}

}  // namespace orvane::cli
