// The one-line messages orvane writes to stderr.
#pragma once

#include <cstdio>
#include <string_view>
#include <system_error>

#include "unpack_platform.h"

namespace orvane::cli {

// The warning's text in the user's language; in Korean, the dialog's own words.
const char* WarningText(UnpackWarning warning);

// "orvane: <the warning's text>: <path>", the path as the user gave it, made safe to show,
// then " (<the OS reason>)" when there is one.
void PrintWarning(std::FILE* out, UnpackWarning warning, std::string_view path,
                  const std::error_code& reason);

// "orvane: <archive>: <subject>: <reason>", the one form of every line about a part of an
// archive (an entry, a name asked for, a pattern): the archive as the user gave it, the subject
// shown as `list` shows names.
void PrintArchiveItemLine(std::FILE* out, std::string_view archive, std::u16string_view subject,
                          std::string_view reason);

// That line for an entry not written whole, with the reason from EntryOutcomeReason in the
// user's language.
void PrintEntryProblem(std::FILE* out, std::string_view archive, const EntryOutcome& outcome);

// Flushes stdout. Output that could not be written (a full disk, a closed pipe) must not pass
// for success: then "orvane: cannot write to standard output" and kExitWarning, else kExitClean.
int FinishStandardOutput();

// "orvane: <problem>: <path>" for the troubles the warnings do not cover.
void PrintProblem(std::FILE* out, std::string_view problem, std::string_view path);

// The same, followed by " (<the OS reason>)" when there is one.
void PrintProblem(std::FILE* out, std::string_view problem, std::string_view path,
                  const std::error_code& reason);

}  // namespace orvane::cli
