// What became of one entry of an archive: the one report the driver gives each front end.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include "entry_folders.h"
#include "entry_name.h"
#include "message_text.h"

namespace orvane {

class CHv3Reader;
struct ExtractionDetail;
struct FileEntry;

enum class EntryFate {
    Written,    // the whole entry is on disk
    NotChosen,  // left out by the -i / -x patterns (UnpackOptions::includes, excludes)
    Kept,       // left out because a file stood at its name (UnpackOptions::keepOldFiles)
    Skipped,  // not written, for its name (nameProblem) or a linked folder (folderProblem)
    Failed,   // not written in full: see folderProblem, or code, osError and the byte counts
};

struct EntryOutcome {
    std::uint32_t index = 0;
    std::u16string name;  // as the file table holds it, NULs and all
    EntryFate fate = EntryFate::Written;
    NameProblem nameProblem = NameProblem::None;
    FolderProblem folderProblem = FolderProblem::None;
    std::u16string folder;       // the folder folderProblem is about, as the name spells it
    std::int32_t code = 0;       // ExtractEntry's result, when it ran
    std::error_code osError;     // the OS reason, when there is one
    std::int64_t bytesWritten = 0;
    std::int64_t bytesDeclared = 0;  // the entry's size, 0 when negative
};

// The outcome of entry `index` before anything is known: who it is, Written, nothing written.
EntryOutcome OutcomeFor(const FileEntry& entry, std::uint32_t index);
// What a copy of entry `index` (ExtractEntry or ReadEntry) that gave `code` leaves as outcome,
// with the reader's LastExtraction(): Written for 0, Kept for kExtractKeptExisting, else Failed.
EntryOutcome CopyOutcome(const CHv3Reader& reader, std::uint32_t index, std::int32_t code);
// The same for a copy of `entry` whose detail is `detail` (a copy made with CHv3Reader::CopyEntry).
EntryOutcome CopyOutcome(const FileEntry& entry, std::uint32_t index, std::int32_t code,
                         const ExtractionDetail& detail);

// Words an OS reason as UTF-8: the C library's text by default; a front end may give the
// system's own words instead (on Windows, its messages in the user's language).
using DescribeOsError = std::string (*)(const std::error_code& error);
std::string OsErrorMessage(const std::error_code& error);

// Why the entry was not written whole, short, as UTF-8: "unsafe name (..)", "data cut short:
// 1999802 of 3000000 bytes", "No space left on device", "a file stands where the folder docs must
// be". Each text passes through `translate` (English as it is by default), the OS reason through
// `describe`. Empty for an entry written, not chosen or kept, none of which is a problem. Text
// from the name is not escaped.
std::string EntryOutcomeReason(const EntryOutcome& outcome, TranslateText translate = KeepEnglish,
                               DescribeOsError describe = OsErrorMessage);

}  // namespace orvane
