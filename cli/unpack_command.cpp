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
#include "typed_patterns.h"
#include "unpack_archive.h"
#include "utf16_text.h"
#include "walls.h"

namespace orvane::cli {

namespace {

// "out/" names the folder "out": the entries' names are joined to it with a separator of their own.
std::string WithoutTrailingSeparators(std::string folder) {
    while (folder.size() > 1 && std::string_view(platform::kTypedSeparators).find(folder.back()) != std::string_view::npos) {
        folder.pop_back();
    }
    return folder;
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
    const std::optional<std::string> into =
        arguments.into ? std::optional<std::string>(WithoutTrailingSeparators(*arguments.into)) : std::nullopt;
    if (into) {
        options.outputFolder = platform::PathFromUtf8(*into).make_preferred();
        platform.SetOutputParent(*options.outputFolder);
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
    options.keepTimes = !arguments.touch;
    if (arguments.verbose) {
        platform.ListFiles(stdout, arguments.outputParent, into);
    }
    options.workers = arguments.jobs;
    options.salvageCut = true;
    options.assumeCrc32 = arguments.assumeCrc32;
    platform.CompareChecksums(!arguments.noVerify);
    // Before the first entry is written and the first worker starts, which then stay inside.
    ConfineUnpack(arguments.paths, into ? into : arguments.outputParent);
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
