// The one-line messages orvane writes to stderr.
#include "diagnostics.h"

#include <string>

#include "console_output.h"
#include "exit_codes.h"
#include "messages.h"
#include "native_path.h"
#include "terminal_text.h"

namespace orvane::cli {

namespace {

void WriteLine(std::FILE* out, std::string line) {
    line += '\n';
    WriteText(out, line);
    std::fflush(out);
}

}  // namespace

const char* WarningText(UnpackWarning warning) {
    return warning == UnpackWarning::NotAnArchive ? _("not an HV3 file")
                                                  : _("not an HV3 file, or the file is cut short");
}

void PrintProblem(std::FILE* out, std::string_view problem, std::string_view path) {
    PrintProblem(out, problem, path, {});
}

void PrintProblem(std::FILE* out, std::string_view problem, std::string_view path,
                  const std::error_code& reason) {
    std::string line = "orvane: " + std::string(problem) + ": " + EscapeBytesForTerminal(path);
    if (reason) {
        line += " (" + EscapeBytesForTerminal(reason.message()) + ")";
    }
    WriteLine(out, std::move(line));
}

void PrintWarning(std::FILE* out, UnpackWarning warning, std::string_view path,
                  const std::error_code& reason) {
    PrintProblem(out, WarningText(warning), path, reason);
}

void PrintArchiveItemLine(std::FILE* out, std::string_view archive, std::u16string_view subject,
                          std::string_view reason) {
    WriteLine(out, "orvane: " + EscapeBytesForTerminal(archive) + ": " + EscapeForTerminal(ListedEntryName(subject)) +
                       ": " + EscapeBytesForTerminal(reason));
}

void PrintEntryProblem(std::FILE* out, std::string_view archive, const EntryOutcome& outcome) {
    PrintArchiveItemLine(out, archive, outcome.name, EntryOutcomeReason(outcome, &Translate));
}

int FinishStandardOutput() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        WriteLine(stderr, "orvane: " + std::string(_("cannot write to standard output")));
        return kExitWarning;
    }
    return kExitClean;
}

}  // namespace orvane::cli
