// The commands of orvane; each returns the process's exit status.
#include "commands.h"

#include <cstdio>
#include <unistd.h>

#include "archive_json.h"
#include "archive_path.h"
#include "archive_text.h"
#include "cli_platform.h"
#include "diagnostics.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "unpack_archive.h"

namespace orvane::cli {

namespace {

// Output that could not be written (a full disk, a closed pipe) must not pass for success.
int FinishOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("orvane: cannot write to standard output\n", stderr);
        return kExitWarning;
    }
    return kExitClean;
}

void WriteText(const std::string& text, std::FILE* out) {
    std::fwrite(text.data(), 1, text.size(), out);
}

// Opens one archive for list and info, reporting any trouble on stderr.
template <typename Render>
int ShowArchive(const std::string& argument, Render render) {
    const std::optional<NativeString> path = AbsoluteArchivePath(argument);
    if (!path) {
        ReportUnusablePath(argument);
        return kExitWarning;
    }
    CHv3Reader reader;
    if (const std::optional<ArchiveRefusal> refusal = OpenArchive(*path, reader)) {
        PrintWarning(stderr, refusal->warning, argument, refusal->reason);
        return kExitWarning;
    }
    render(reader, stdout);
    return FinishOutput();
}

}  // namespace

int RunUnpack(const UnpackArguments& arguments) {
    const InterruptCatcher interrupt;
    CliPlatform platform(stderr, !arguments.quiet && isatty(STDERR_FILENO) == 1);
    UnpackOptions options;
    if (arguments.outputParent) {
        options.outputParent = *arguments.outputParent;
    }
    options.stopRequested = &interrupt.StopRequest();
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
    return platform.Problems() == 0 ? kExitClean : kExitWarning;
}

int RunList(const std::string& archive, bool json, TableForm form) {
    return ShowArchive(archive, [json, form](const CHv3Reader& reader, std::FILE* out) {
        if (json) {
            WriteText(FileTableJson(reader) + "\n", out);
        } else {
            WriteFileTableText(reader, form, out);
        }
    });
}

int RunInfo(const std::string& archive, bool json, bool allFields) {
    return ShowArchive(archive, [json, allFields](const CHv3Reader& reader, std::FILE* out) {
        WriteText(json ? HeaderRecordJson(reader) + "\n" : HeaderRecordText(reader, allFields), out);
    });
}

}  // namespace orvane::cli
