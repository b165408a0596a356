// orvane unpack: each archive named into a folder of its own, with the options of the command line.
#include "commands.h"

#include <cstdio>

#include "archive_path.h"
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

// The patterns as the UTF-16 texts names are matched with; nothing (after a line on stderr)
// when one is not valid UTF-8, since no name could then be matched as the user meant.
std::optional<std::vector<std::u16string>> PatternsOf(const std::vector<std::string>& typed) {
    std::vector<std::u16string> patterns;
    for (const std::string& pattern : typed) {
        const std::optional<std::u16string> converted = platform::Utf8ToUtf16(pattern);
        if (!converted) {
            report::PrintProblem(stderr, _("a pattern that is not valid UTF-8"), pattern);
            return std::nullopt;
        }
        patterns.push_back(*converted);
    }
    return patterns;
}

}  // namespace

int RunUnpack(const UnpackArguments& arguments) {
    const platform::InterruptCatcher interrupt;
    CliPlatform platform(stderr, !arguments.quiet && platform::IsTerminal(stderr));
    UnpackOptions options;
    if (arguments.outputParent) {
        options.outputParent = platform::PathFromUtf8(*arguments.outputParent).make_preferred();
        platform.SetOutputParent(*options.outputParent);
    }
    options.stopRequested = &interrupt.StopRequest();
    const auto includes = PatternsOf(arguments.includes);
    const auto excludes = PatternsOf(arguments.excludes);
    if (!includes || !excludes) {
        return report::kExitUsage;
    }
    options.includes = *includes;
    options.excludes = *excludes;
    options.keepOldFiles = arguments.keepOldFiles;
    options.keepTimes = arguments.keepTimes;
    if (arguments.verbose) {
        platform.ListFiles(stdout, arguments.outputParent);
    }
    options.workers = arguments.jobs;
    options.salvageCut = true;
    options.assumeCrc32 = arguments.assumeCrc32;
    platform.CompareChecksums(!arguments.noVerify);
    for (const std::string& argument : arguments.paths) {
        if (interrupt.Caught()) {
            break;
        }
        platform.BeginArchive(argument);
        if (const std::optional<NativeString> path = open::AbsoluteArchivePath(argument)) {
            UnpackHv3(*path, platform, options);
        } else {
            open::ReportUnusablePath(argument);
            platform.CountProblem();
        }
        platform.EndArchive();  // erases the progress line, also after a stop
    }
    if (interrupt.Caught()) {
        interrupt.EndBySignal();
    }
    const int output = report::FinishStandardOutput();  // the -v listing
    return platform.Problems() == 0 ? output : report::kExitWarning;
}

}  // namespace orvane::cli
