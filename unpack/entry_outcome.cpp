// What became of one entry of an archive: the one report the driver gives each front end.
#include "entry_outcome.h"

#include "hv3_reader.h"
#include "output_file.h"

namespace orvane {

namespace {

// Records how the handling of one entry ended and later words that record as a short reason.
// OutcomeFor fills in the entry's identity and declared size, and CopyOutcome adds the result
// code, the OS error, the byte count and the fate. EntryOutcomeReason looks at the fate first,
// then the name problem, the folder problem and last the extraction code, so an earlier cause
// hides a later one. NameReason returns untranslated text, which its caller passes to `translate`.
const char* NameReason(NameProblem problem) {
    switch (problem) {
    case NameProblem::Empty:
        return N_("empty name");
    case NameProblem::Absolute:
        return N_("unsafe name (absolute path)");
    case NameProblem::Colon:
        return N_("unsafe name (:)");
    case NameProblem::ParentFolder:
        return N_("unsafe name (..)");
    case NameProblem::CurrentFolder:
        return N_("unsafe name (.)");
    case NameProblem::DotsAndSpaces:
        return N_("unsafe name (only dots and spaces)");
    case NameProblem::WindowsDevice:
        return N_("Windows device name");
    case NameProblem::None:
        break;
    }
    return "";
}

// Each text is translated before Fill puts the values in, so `translate` is given a fixed text
// with its placeholders, not one that changes with the folder.
std::string FolderReason(const EntryOutcome& outcome, TranslateText translate, DescribeOsError describe) {
    const std::string folder = NameToUtf8(outcome.folder);
    switch (outcome.folderProblem) {
    case FolderProblem::Linked:
        return Fill(translate(N_("the folder {folder} is a link")), {{"folder", folder}});
    case FolderProblem::FileInTheWay:
        return Fill(translate(N_("a file stands where the folder {folder} must be")),
                    {{"folder", folder}});
    case FolderProblem::NotCreated:
        return Fill(translate(N_("cannot create the folder {folder} ({reason})")),
                    {{"folder", folder}, {"reason", describe(outcome.osError)}});
    case FolderProblem::None:
        break;
    }
    return {};
}

std::string ExtractionReason(const EntryOutcome& outcome, TranslateText translate, DescribeOsError describe) {
    switch (outcome.code) {
    case -1:
        // Both cases arrive as -1 and only the OS error tells them apart, so this test has to come
        // before the general wording.
        if (OutputFile::ArchiveThere(outcome.osError)) {
            return translate(N_("the archive itself stands at this name; not overwritten"));
        }
        return Fill(translate(N_("cannot create the file ({reason})")),
                    {{"reason", describe(outcome.osError)}});
    case kExtractBadFileChunk:
        return translate(N_("damaged entry (no data of its size where the file table says)"));
    case kExtractTruncated:
        // OutcomeFor turns a negative size into 0, so such an entry lands here too, and never
        // reads as "0 of 0 bytes".
        if (outcome.bytesDeclared == 0) {
            // Nothing to count: only the cut through its FILE chunk's header keeps it from being whole.
            return translate(N_("its chunk header is cut short"));
        }
        return Fill(translate(N_("data cut short: {written} of {declared} bytes")),
                    {{"written", std::to_string(outcome.bytesWritten)},
                     {"declared", std::to_string(outcome.bytesDeclared)}});
    case kExtractWriteFailed:
        return describe(outcome.osError);
    // A code without a wording of its own still shows its number, so a newly added one is reported
    // even before it gets a case here.
    default:
        return Fill(translate(N_("not extracted (code {code})")),
                    {{"code", std::to_string(outcome.code)}});
    }
}

}  // namespace

EntryOutcome CopyOutcome(const CHv3Reader& reader, std::uint32_t index, std::int32_t code) {
    // The detail is that of the reader's last extraction, so call this before the same reader
    // copies another entry.
    return CopyOutcome(reader.GetEntry(static_cast<int>(index)), index, code, reader.LastExtraction());
}

EntryOutcome OutcomeFor(const FileEntry& entry, std::uint32_t index) {
    EntryOutcome outcome;
    outcome.index = index;
    outcome.name = entry.name;
    // The fate keeps its default, Written, so a caller that does not go on to copy the entry has
    // to set the fate itself.
    outcome.bytesDeclared = entry.size > 0 ? entry.size : 0;
    return outcome;
}

EntryOutcome CopyOutcome(const FileEntry& entry, std::uint32_t index, std::int32_t code,
                         const ExtractionDetail& detail) {
    EntryOutcome outcome = OutcomeFor(entry, index);
    outcome.code = code;
    outcome.osError = detail.error;
    outcome.bytesWritten = detail.bytesWritten;
    // The code alone decides the fate; the byte count is only carried along for the message.
    outcome.fate = code == 0                      ? EntryFate::Written
                   : code == kExtractKeptExisting ? EntryFate::Kept
                                                  : EntryFate::Failed;
    return outcome;
}

std::string OsErrorMessage(const std::error_code& error) {
    return error.message();
}

std::string EntryOutcomeReason(const EntryOutcome& outcome, TranslateText translate,
                               DescribeOsError describe) {
    // A kept entry carries kExtractKeptExisting, for which ExtractionReason has no case; without
    // this early return it would be worded as "not extracted".
    if (outcome.fate == EntryFate::Written || outcome.fate == EntryFate::NotChosen ||
        outcome.fate == EntryFate::Kept) {
        return {};
    }
    if (outcome.nameProblem != NameProblem::None) {
        return translate(NameReason(outcome.nameProblem));
    }
    if (outcome.folderProblem != FolderProblem::None) {
        return FolderReason(outcome, translate, describe);
    }
    return ExtractionReason(outcome, translate, describe);
}

}  // namespace orvane
