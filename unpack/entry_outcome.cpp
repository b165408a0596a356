// What became of one entry of an archive: the one report the driver gives each front end.
#include "entry_outcome.h"

#include "hv3_reader.h"

namespace orvane {

namespace {

std::string NameReason(NameProblem problem) {
    switch (problem) {
    case NameProblem::Empty:
        return "empty name";
    case NameProblem::Absolute:
        return "unsafe name (absolute path)";
    case NameProblem::Colon:
        return "unsafe name (:)";
    case NameProblem::ParentFolder:
        return "unsafe name (..)";
    case NameProblem::DotsAndSpaces:
        return "unsafe name (only dots and spaces)";
    case NameProblem::WindowsDevice:
        return "Windows device name";
    case NameProblem::None:
        break;
    }
    return {};
}

std::string FolderReason(FolderProblem problem, const std::string& folder,
                         const std::error_code& error) {
    switch (problem) {
    case FolderProblem::Linked:
        return "the folder " + folder + " is a link";
    case FolderProblem::FileInTheWay:
        return "a file stands where the folder " + folder + " must be";
    case FolderProblem::NotCreated:
        return "cannot create the folder " + folder + " (" + error.message() + ")";
    case FolderProblem::None:
        break;
    }
    return {};
}

std::string ExtractionReason(const EntryOutcome& outcome) {
    switch (outcome.code) {
    case -1:
        return "cannot create the file (" + outcome.osError.message() + ")";
    case kExtractBadFileChunk:
        return "damaged entry (no data of its size where the file table says)";
    case kExtractTruncated:
        return "data cut short: " + std::to_string(outcome.bytesWritten) + " of " +
               std::to_string(outcome.bytesDeclared) + " bytes";
    case kExtractWriteFailed:
        return outcome.osError.message();
    default:
        return "not extracted (code " + std::to_string(outcome.code) + ")";
    }
}

}  // namespace

EntryOutcome CopyOutcome(const CHv3Reader& reader, std::uint32_t index, std::int32_t code) {
    const FileEntry entry = reader.GetEntry(static_cast<int>(index));
    EntryOutcome outcome;
    outcome.index = index;
    outcome.name = entry.name;
    outcome.bytesDeclared = entry.size > 0 ? entry.size : 0;
    outcome.code = code;
    outcome.osError = reader.LastExtraction().error;
    outcome.bytesWritten = reader.LastExtraction().bytesWritten;
    outcome.fate = code == 0                      ? EntryFate::Written
                   : code == kExtractKeptExisting ? EntryFate::Kept
                                                  : EntryFate::Failed;
    return outcome;
}

std::string EntryOutcomeReason(const EntryOutcome& outcome) {
    if (outcome.fate == EntryFate::Written || outcome.fate == EntryFate::NotChosen ||
        outcome.fate == EntryFate::Kept) {
        return {};
    }
    if (outcome.nameProblem != NameProblem::None) {
        return NameReason(outcome.nameProblem);
    }
    if (outcome.folderProblem != FolderProblem::None) {
        return FolderReason(outcome.folderProblem, NameToUtf8(outcome.folder), outcome.osError);
    }
    return ExtractionReason(outcome);
}

}  // namespace orvane
