// The one-line messages orvane writes to stderr.
#include "diagnostics.h"

#include <algorithm>
#include <string>

#include "console_output.h"
#include "exit_codes.h"
#include "hex_text.h"
#include "messages.h"
#include "native_path.h"
#include "system_reason.h"
#include "terminal_text.h"

namespace orvane::report {

namespace {

// The newline is added before the write, so the text and its line end go out in one WriteText
// call. The flush puts the line out at once even when the stream is buffered, so it is not held
// back behind later work.
void WriteLine(std::FILE* out, std::string line) {
    line += '\n';
    platform::WriteText(out, line);
    std::fflush(out);
}

}  // namespace

// The pointer comes from Translate: catalog text, or the English literal itself when there is no
// translation. The caller only reads it and must not free it.
const char* WarningText(UnpackWarning warning) {
    return warning == UnpackWarning::NotAnArchive ? _("not an HV3 file")
                                                  : _("not an HV3 file, or the file is cut short");
}

// The empty braces make a default error_code, whose value is 0. It tests false in the overload
// below, so no parenthesis is added.
void PrintProblem(std::FILE* out, std::string_view problem, std::string_view path) {
    PrintProblem(out, problem, path, {});
}

void PrintProblem(std::FILE* out, std::string_view problem, std::string_view path,
                  const std::error_code& reason) {
    // Only the path is escaped here. The problem text goes out as it is, so callers must pass the
    // program's own wording and no text taken from a file or the user.
    std::string line = "orvane: " + std::string(problem) + ": " + text::EscapeBytesForTerminal(path);
    if (reason) {
        line += " (" + text::EscapeBytesForTerminal(platform::SystemReason(reason)) + ")";
    }
    WriteLine(out, std::move(line));
}

void PrintWarning(std::FILE* out, UnpackWarning warning, std::string_view path,
                  const std::error_code& reason) {
    PrintProblem(out, WarningText(warning), path, reason);
}

namespace {

// Gives a text only where the cause alone explains the refusal. A nullptr tells the caller to fall
// back on the OS reason.
const char* CauseText(RefusalCause cause) {
    switch (cause) {
    case RefusalCause::NoExtension: return _("the name does not end in .hv3");
    case RefusalCause::NoStem: return _("the name has no stem");
    case RefusalCause::Folder: return _("a folder");
    case RefusalCause::NotAFile: return _("a pipe or a device, not a file");
    case RefusalCause::Unreadable:
    case RefusalCause::NoMagic:
    case RefusalCause::Damaged: break;
    }
    return nullptr;
}

// The number that picks a plural form (see FilesAndBytes).
unsigned long PluralCount(std::int64_t n) {
    // Clamps before the cast: -5 gives 0, 2006 stays 2006, and 3000001 becomes 1000001, which
    // keeps the last six digits that a plural rule may look at.
    return static_cast<unsigned long>(n < 0 ? 0 : n > 1000000 ? 1000000 + n % 1000000 : n);
}

// For a reason that is already text, where PrintProblem needs an error_code. The reason is
// required, as the parentheses are always written.
void PrintWithReasonText(std::FILE* out, std::string_view problem, std::string_view path, std::string_view reason) {
    WriteLine(out, "orvane: " + std::string(problem) + ": " + text::EscapeBytesForTerminal(path) + " (" +
                       text::EscapeBytesForTerminal(reason) + ")");
}

}  // namespace

// The cause's text wins over the OS reason, in the same order as PrintRefusal, so a front end and
// the command line explain a refusal alike.
std::string RefusalReasonText(const std::error_code& reason, RefusalCause cause) {
    if (const char* text = CauseText(cause)) {
        return text;
    }
    // A zero code must yield an empty string here, because asking the system to describe it would
    // produce a text for success.
    return reason ? platform::SystemReason(reason) : std::string();
}

void PrintUnopenable(std::FILE* out, std::string_view path, const std::error_code& reason) {
    PrintProblem(out, _("cannot open the file"), path, reason);
}

void PrintRefusal(std::FILE* out, UnpackWarning warning, std::string_view path, const std::error_code& reason,
                  RefusalCause cause) {
    if (cause == RefusalCause::Unreadable) {
        // Nothing of the file was read, so nothing says it is not an archive: the reason is the news.
        PrintUnopenable(out, path, reason);
    } else if (const char* text = CauseText(cause)) {
        // The OS reason is dropped here, since what the path is explains more than an error code
        // does.
        PrintWithReasonText(out, WarningText(warning), path, text);
    } else {
        // Reached for NoMagic and Damaged, which have no text of their own.
        PrintWarning(out, warning, path, reason);
    }
}

std::string CutText(const CutSummary& cut) {
    const std::string offset = std::to_string(cut.fileSize);
    // With the whole table read, the total is known and the loss can be given as a share of it.
    // The plural form follows the total, not the loss: 1 of 2006 takes "entries".
    if (cut.tableWhole) {
        return Fill(P_("cut short at byte {offset}: {lost} of {total} entry lost",
                       "cut short at byte {offset}: {lost} of {total} entries lost", PluralCount(cut.entries)),
                    {{"offset", offset}, {"lost", std::to_string(cut.dataCut)}, {"total", std::to_string(cut.entries)}});
    }
    // With 5 entries known and the data of 2 cut, 3 are whole. The subtraction is unsigned, so
    // dataCut must not exceed entries, or the result wraps to a huge count.
    const std::uint32_t whole = cut.entries - cut.dataCut;
    return Fill(P_("cut short at byte {offset}: {whole} entry whole, those after the cut lost",
                   "cut short at byte {offset}: {whole} entries whole, those after the cut lost", PluralCount(whole)),
                {{"offset", offset}, {"whole", std::to_string(whole)}});
}

void PrintCut(std::FILE* out, std::string_view archive, const CutSummary& cut) {
    WriteLine(out, "orvane: " + text::EscapeBytesForTerminal(archive) + ": " + CutText(cut));
}

void PrintEntriesCut(std::FILE* out, std::string_view archive, const CHv3Reader& reader) {
    const std::optional<CutSummary> cut = SummarizeCut(reader);
    if (!cut) {
        return;
    }
    // The flags in entryCut run parallel to reader.Entries(), so one index serves both.
    for (std::uint32_t index = 0; index < cut->entryCut.size(); ++index) {
        if (cut->entryCut[index]) {
            const FileEntry& entry = reader.Entries()[index];
            // Builds the outcome a failed extraction would have, though nothing is extracted here,
            // so that PrintEntryProblem words the reason as it does for a real one.
            EntryOutcome outcome = OutcomeFor(entry, index);
            outcome.fate = EntryFate::Failed;
            outcome.code = kExtractTruncated;
            // What of the data lies in the file, as a copy would have written it.
            const std::int64_t dataStart = EntryDataOffset(entry.position);
            // With a file of 1000 bytes and 300 declared, data starting at 900 gives 100 bytes,
            // and data starting at 1200 gives -200, raised to 0. The declared size must not be
            // negative, as clamp needs its bounds in order.
            outcome.bytesWritten = std::clamp<std::int64_t>(cut->fileSize - dataStart, 0, outcome.bytesDeclared);
            PrintEntryProblem(out, archive, outcome);
        }
    }
}

std::string ChecksumMismatchReason(const ChecksumMismatch& mismatch) {
    return Fill(_("checksum mismatch (stored {stored}, computed {computed})"),
                {{"stored", text::Hex32(mismatch.stored)}, {"computed", text::Hex32(mismatch.computed)}});
}

void PrintChecksumMismatch(std::FILE* out, std::string_view archive, const ChecksumMismatch& mismatch) {
    PrintArchiveItemLine(out, archive, mismatch.name, ChecksumMismatchReason(mismatch));
}

void PrintArchiveItemLine(std::FILE* out, std::string_view archive, std::u16string_view subject,
                          std::string_view reason) {
    // The reason is escaped too, because it can carry text that comes from the system.
    WriteLine(out, "orvane: " + text::EscapeBytesForTerminal(archive) + ": " + text::EscapeForTerminal(platform::ListedEntryName(subject)) +
                       ": " + text::EscapeBytesForTerminal(reason));
}

void PrintTypedItemLine(std::FILE* out, std::string_view archive, std::string_view typed, std::string_view reason) {
    WriteLine(out, "orvane: " + text::EscapeBytesForTerminal(archive) + ": " + text::EscapeTypedForTerminal(typed) + ": " +
                       text::EscapeBytesForTerminal(reason));
}

void PrintEntryProblem(std::FILE* out, std::string_view archive, const EntryOutcome& outcome) {
    // Translation and OS wording are handed in as functions, so EntryOutcomeReason builds its
    // sentence without choosing a language itself.
    PrintArchiveItemLine(out, archive, outcome.name, EntryOutcomeReason(outcome, &Translate, &platform::SystemReason));
}

int FinishStandardOutput() {
    // The flush reports a failure of what was still buffered. The error flag catches an earlier
    // write that failed, after which a flush with nothing left to write can succeed. Call this
    // after the last output to stdout.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        WriteLine(stderr, "orvane: " + std::string(_("cannot write to standard output")));
        return kExitWarning;
    }
    return kExitClean;
}

void PrintArchiveFailure(std::FILE* out, std::string_view archive, const ArchiveFailure& failure,
                         const std::filesystem::path& unmadeFolder) {
    std::string what;
    switch (failure.problem) {
    case ArchiveProblem::OutputFolderNotCreated:
        what = Fill(_("cannot create the output folder {folder}"),
                    {{"folder", text::EscapeBytesForTerminal(platform::Utf8FromPath(unmadeFolder))}});
        break;
    case ArchiveProblem::DiskFull:
        what = _("disk full");
        break;
    case ArchiveProblem::QuotaExceeded:
        what = _("disk quota exceeded");
        break;
    case ArchiveProblem::ReadOnly:
        what = _("read-only file system");
        break;
    case ArchiveProblem::None:
        break;
    }
    // The plural form follows the total again, so 1 of 601 reads "entries".
    const std::string count = Fill(P_("{count} of {total} entry not written", "{count} of {total} entries not written",
                                       failure.entries),
                                   {{"count", std::to_string(failure.notWritten)},
                                    {"total", std::to_string(failure.entries)}});
    std::string line = "orvane: " + text::EscapeBytesForTerminal(archive) + ": " + what + ": " + count;
    if (failure.osError) {
        line += " (" + text::EscapeBytesForTerminal(platform::SystemReason(failure.osError)) + ")";
    }
    platform::WriteText(out, line + "\n");
    std::fflush(out);
}

}  // namespace orvane::report
