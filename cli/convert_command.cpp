// orvane convert: an archive's entries into a ZIP, tar, 7z or cpio archive, streamed, the output
// whole or absent.
#include "convert_command.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "archive_path.h"
#include "console_output.h"
#include "convert_archive.h"
#include "diagnostics.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "libarchive_on_demand.h"
#include "messages.h"
#include "native_path.h"
#include "progress_bar.h"
#include "system_reason.h"
#include "terminal_text.h"
#include "typed_patterns.h"
#include "usage_check.h"
#include "walls.h"

namespace orvane::cli {

namespace {

namespace fs = std::filesystem;

int UsageError(const std::string& text) {
    platform::WriteText(stderr, UsageProblemLines({"convert", text}));
    return report::kExitUsage;
}

// The format --format names, else the one OUT's name ends in; a usage error's text otherwise.
std::optional<convert::OutputFormat> ChosenFormat(const ConvertArguments& arguments, std::string& problem) {
    if (arguments.format) {
        return convert::FormatNamed(*arguments.format);  // checked by ConvertFormatWord
    }
    if (arguments.output == "-") {
        problem = Fill(_("give --format FORMAT to write to standard output ({formats})"),
                       {{"formats", convert::FormatNameList()}});
        return std::nullopt;
    }
    const std::string name = platform::Utf8FromPath(platform::PathFromUtf8(arguments.output).filename());
    if (const std::optional<convert::OutputFormat> format = convert::FormatForFileName(name)) {
        return format;
    }
    problem = Fill(_("{out}: the name does not end in the extension of a format convert writes ({formats}); "
                     "give --format FORMAT"),
                   {{"out", text::EscapeBytesForTerminal(arguments.output)}, {"formats", convert::FormatNameList()}});
    return std::nullopt;
}

// The lines of a conversion as it goes, the progress bar taken off the screen for each.
convert::ConvertEvents Reporter(const std::string& archive, progress::ProgressBar& progress, const std::string& label) {
    convert::ConvertEvents events;
    events.start = [&progress, label](std::uint64_t total) { progress.Start(label, total); };
    events.advance = [&progress](std::size_t bytes) { progress.Advance(bytes); };
    events.problem = [&progress, archive](const EntryOutcome& outcome, std::int64_t zeros) {
        progress.Erase();
        if (zeros > 0) {
            report::PrintArchiveItemLine(stderr, archive, outcome.name,
                                         Fill(_("{reason}; written with the missing {count} bytes as zeros"),
                                              {{"reason", EntryOutcomeReason(outcome, &report::Translate, &platform::SystemReason)},
                                               {"count", std::to_string(zeros)}}));
        } else {
            report::PrintEntryProblem(stderr, archive, outcome);
        }
    };
    events.leftOut = [&progress, archive](std::uint32_t, const std::u16string& name, const std::string& reason) {
        progress.Erase();
        report::PrintArchiveItemLine(stderr, archive, name, reason);
    };
    events.mismatch = [&progress, archive](const ChecksumMismatch& mismatch) {
        progress.Erase();
        report::PrintChecksumMismatch(stderr, archive, mismatch);
    };
    events.unmatchedInclude = [&progress, archive](const std::u16string& pattern) {
        progress.Erase();
        report::PrintTypedItemLine(stderr, archive, NameToUtf8(pattern), _("no entry matches"));
    };
    return events;
}

// The reader's read-ahead blocks and libarchive's output block (1 MiB each) are made and freed
// for every large entry. With glibc's defaults they went back to the system each time and were
// faulted in anew: 10,000 page faults and half the CPU time of 20 entries of 5 MiB to a ZIP.
// Taken from the heap and kept there, they are reused; what is resident at the peak is the same.
// A setting of the whole process, so the command makes it, not the conversion.
void KeepLargeBlocks() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
}

}  // namespace

std::string ConvertFormatWord(const std::string& word) {
    if (convert::FormatNamed(word)) {
        return {};
    }
    return Fill(_("'{format}' is not a format convert writes ({formats})"),
                {{"format", text::EscapeBytesForTerminal(word)}, {"formats", convert::FormatNameList()}});
}

int RunConvert(const ConvertArguments& arguments) {
    const platform::InterruptCatcher interrupt;
    std::string problem;
    const std::optional<convert::OutputFormat> format = ChosenFormat(arguments, problem);
    if (!format) {
        return UsageError(problem);
    }
    const bool toStandardOutput = arguments.output == "-";
    if (toStandardOutput && platform::IsTerminal(stdout)) {
        return UsageError(_("standard output is a terminal; send it to a file or a pipe"));
    }
    convert::ConvertOptions options;
    options.format = *format;
    const auto includes = PatternsOf(arguments.includes);
    const auto excludes = PatternsOf(arguments.excludes);
    if (!includes || !excludes) {
        return report::kExitUsage;
    }
    options.includes = *includes;
    options.excludes = *excludes;
    options.assumeCrc32 = arguments.assumeCrc32;
    options.stop = &interrupt.StopRequest();

    if (const auto missing = platform::LoadLibarchive()) {
        report::PrintProblem(stderr, Fill(_("cannot write the archive ({reason})"), {{"reason", *missing}}),
                             arguments.output);
        return report::kExitWarning;
    }
    CHv3Reader reader;
    if (!open::OpenArchiveArgument(arguments.archive, reader)) {
        return report::kExitWarning;
    }
    convert::UseUtf8ForNames();
    const fs::path outPath = fs::absolute(platform::PathFromUtf8(arguments.output));
    // The folder OUT is written in; 7z's temporary file goes there too, inside the walls.
    const fs::path outFolder = toStandardOutput ? fs::temp_directory_path() : outPath.parent_path();
    if (convert::NeedsTemporaryFile(*format)) {
        ::setenv("TMPDIR", outFolder.c_str(), 1);
    }
    convert::FileOutput file;
    convert::StandardOutput standardOutput;
    convert::ConvertOutput* output = &standardOutput;
    if (!toStandardOutput) {
        if (const std::error_code error = file.Open(outPath, reader.ArchiveIdentity())) {
            report::PrintProblem(stderr, Fill(_("cannot create the archive ({reason})"), {{"reason", platform::SystemReason(error)}}),
                                 arguments.output);
            return report::kExitWarning;
        }
        output = &file;
    }
    const bool writesFolder = !toStandardOutput || convert::NeedsTemporaryFile(*format);
    ConfineConvert(arguments.archive, writesFolder ? std::optional<fs::path>(outFolder) : std::nullopt);

    progress::ProgressBar progress(stderr, !arguments.quiet && platform::IsTerminal(stderr));
    const std::string label = toStandardOutput ? std::string("-") : platform::Utf8FromPath(outPath.filename());
    const convert::ConvertEvents events = Reporter(arguments.archive, progress, label);
    KeepLargeBlocks();
    const convert::ConvertResult result = convert::ConvertEntries(reader, *output, options, events);
    progress.Finish();
    if (result.end == convert::ConvertEnd::Stopped || interrupt.Caught()) {
        output->Discard();
        interrupt.EndBySignal();
    }
    if (result.end == convert::ConvertEnd::Failed) {
        const std::string reason = result.osError ? platform::SystemReason(result.osError) : result.libraryError;
        report::PrintProblem(stderr, Fill(_("cannot write the archive ({reason})"), {{"reason", reason}}),
                             arguments.output);
        return report::kExitWarning;
    }
    return result.problems == 0 && !reader.Cut() ? report::kExitClean : report::kExitWarning;
}

}  // namespace orvane::cli
