// The one-line messages orvane writes to stderr.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "unpack_platform.h"

namespace orvane::report {

// The warning's text in the user's language; in Korean, the dialog's own words.
const char* WarningText(UnpackWarning warning);

// "orvane: <the warning's text>: <path>", the path as the user gave it, made safe to show,
// then " (<the OS reason>)" when there is one.
void PrintWarning(std::FILE* out, UnpackWarning warning, std::string_view path,
                  const std::error_code& reason);

// "orvane: cannot open the file: <path> (<the OS reason>)": a path that names no file, or one
// the system will not open (another program holds it, no right to read).
void PrintUnopenable(std::FILE* out, std::string_view path, const std::error_code& reason);

// A file that cannot be opened or read as PrintUnopenable; otherwise the warning, followed by
// " (<why>)": what the path is (not named .hv3, a name without a stem, a
// folder) where the cause says so, else the OS reason when there is one.
void PrintRefusal(std::FILE* out, UnpackWarning warning, std::string_view path, const std::error_code& reason,
                  RefusalCause cause);

// PrintRefusal's "<why>" alone, for front ends that show it themselves; empty when there is none.
std::string RefusalReasonText(const std::error_code& reason, RefusalCause cause);

// "cut short at byte 5271900: 1 of 2006 entries lost", or, when the entries after the cut cannot
// be counted, "cut short at byte 5271900: 3 entries whole, those after the cut lost".
std::string CutText(const CutSummary& cut);

// "orvane: <archive>: <CutText>": the one line that tells a cut, whatever the cut cost. The
// entries lost are named only when asked for (PrintEntriesCut), so a cut archive of many entries
// does not flood the terminal.
void PrintCut(std::FILE* out, std::string_view archive, const CutSummary& cut);

// One line for each entry whose data the cut reached, for the commands' -v.
void PrintEntriesCut(std::FILE* out, std::string_view archive, const CHv3Reader& reader);

// "checksum mismatch (stored X, computed Y)", in the language chosen.
std::string ChecksumMismatchReason(const ChecksumMismatch& mismatch);

// "orvane: <archive>: <entry>: checksum mismatch (stored X, computed Y)".
void PrintChecksumMismatch(std::FILE* out, std::string_view archive, const ChecksumMismatch& mismatch);

// "orvane: <archive>: <subject>: <reason>", the one form of every line about a part of an
// archive (an entry, a name asked for, a pattern): the archive as the user gave it, the subject
// shown as `list` shows names.
void PrintArchiveItemLine(std::FILE* out, std::string_view archive, std::u16string_view subject,
                          std::string_view reason);

// The same line for a name or pattern the user typed, repeated exactly as typed (UTF-8), only
// what could harm the terminal escaped: "orvane: <archive>: <typed>: <reason>".
void PrintTypedItemLine(std::FILE* out, std::string_view archive, std::string_view typed, std::string_view reason);

// That line for an entry not written whole, with the reason from EntryOutcomeReason in the
// user's language.
void PrintEntryProblem(std::FILE* out, std::string_view archive, const EntryOutcome& outcome);

// Flushes stdout. Output that could not be written (a full disk, a closed pipe) must not pass
// for success: then "orvane: cannot write to standard output" and kExitWarning, else kExitClean.
int FinishStandardOutput();

// "orvane: ARCHIVE: disk full: 466 of 601 entries not written (No space left on device)": the
// one line for a failure that ended an archive's unpack (see ArchiveFailure). `unmadeFolder` is
// the folder that could not be made, for OutputFolderNotCreated: the failure's own folder, or
// the first folder of the path above it that could not be made.
void PrintArchiveFailure(std::FILE* out, std::string_view archive, const ArchiveFailure& failure,
                         const std::filesystem::path& unmadeFolder);

// "orvane: <problem>: <path>" for the troubles the warnings do not cover.
void PrintProblem(std::FILE* out, std::string_view problem, std::string_view path);

// The same, followed by " (<the OS reason>)" when there is one.
void PrintProblem(std::FILE* out, std::string_view problem, std::string_view path,
                  const std::error_code& reason);

}  // namespace orvane::report
