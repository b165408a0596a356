// The unpack driver: one archive path in, a folder of extracted files out.
#include "unpack_archive.h"

#include <system_error>

#include "archive_checks.h"
#include "entry_folders.h"
#include "entry_name.h"
#include "entry_selection.h"
#include "hv3_reader.h"

namespace orvane {

namespace {

// Bytes the chosen, extractable entries declare, for progress only. `selection` is a copy, so
// the driver's own one still sees every entry afresh.
std::uint64_t DeclaredBytes(const CHv3Reader& reader, EntrySelection selection) {
    std::uint64_t total = 0;
    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        const FileEntry entry = reader.GetEntry(index);
        const std::u16string_view name = NameBeforeNul(entry.name);
        if (entry.size > 0 && selection.Takes(name) && IsSafeEntryName(name)) {
            total += static_cast<std::uint64_t>(entry.size);
        }
    }
    return total;
}

// A stopped entry's file holds only its first part; under the entry's name it would pass for the
// whole file. Removing the name never follows a link, and the file was just made by this unpack.
void RemoveIncompleteFile(const NativeString& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Chooses the entry, judges its name, makes its folders and extracts it, saying what became of it.
EntryOutcome UnpackEntry(CHv3Reader& reader, const NativeString& outputFolder, int index,
                         EntrySelection& selection, const UnpackOptions& options) {
    const FileEntry entry = reader.GetEntry(index);
    EntryOutcome outcome;
    outcome.index = static_cast<std::uint32_t>(index);
    outcome.name = entry.name;
    outcome.bytesDeclared = entry.size > 0 ? entry.size : 0;

    const std::u16string_view name = NameBeforeNul(entry.name);
    if (!selection.Takes(name)) {
        outcome.fate = EntryFate::NotChosen;
        return outcome;
    }
    outcome.nameProblem = JudgeEntryName(name);
    if (outcome.nameProblem != NameProblem::None) {
        outcome.fate = EntryFate::Skipped;
        return outcome;
    }
    EntryFolders folders = MakeEntryFolders(outputFolder, name);
    if (folders.problem != FolderProblem::None) {
        // A linked folder is a trap in the tree, skipped like an unsafe name; anything else
        // kept a wanted file from being written.
        outcome.fate = folders.problem == FolderProblem::Linked ? EntryFate::Skipped
                                                                : EntryFate::Failed;
        outcome.folderProblem = folders.problem;
        outcome.folder = std::move(folders.folder);
        outcome.osError = folders.error;
        return outcome;
    }
    const NativeString outputPath = outputFolder + kPathSeparator + EntryNameToNative(name);
    const ExtractMode mode{.keepExisting = options.keepOldFiles, .entryTime = options.keepTimes};
    const std::int32_t code = reader.ExtractEntry(outputPath, outcome.index, mode);
    if (code == kExtractStopped) {
        RemoveIncompleteFile(outputPath);
    }
    return CopyOutcome(reader, outcome.index, code);
}

}  // namespace

void UnpackHv3(NativeString path, UnpackPlatform& platform, const UnpackOptions& options) {
    const std::optional<PathPieces> pieces = SplitArchivePath(path);
    if (!pieces) {
        return;
    }
    CHv3Reader reader;
    if (const std::optional<ArchiveRefusal> refusal = OpenArchive(path, *pieces, reader)) {
        platform.ShowWarning(refusal->warning, path, refusal->reason);
        return;
    }

    if (StopRequested(options.stopRequested)) {
        return;
    }
    const NativeString outputFolder =
        options.outputParent ? options.outputParent->native() + pieces->stem
                             : pieces->folder + pieces->stem;
    platform.CreateFolder(outputFolder);

    EntrySelection selection(options.includes, options.excludes);
    platform.OnArchiveOpened(DeclaredBytes(reader, selection));
    reader.SetCopyObserver([&platform](std::size_t bytes) { platform.OnBytesWritten(bytes); });
    reader.SetStopFlag(options.stopRequested);

    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        if (StopRequested(options.stopRequested)) {
            return;
        }
        const EntryOutcome outcome = UnpackEntry(reader, outputFolder, index, selection, options);
        if (outcome.code == kExtractStopped) {
            return;  // an interrupted unpack reports nothing more
        }
        platform.OnEntryDone(outcome);
    }
    for (const std::u16string& pattern : selection.UnmatchedIncludes()) {
        platform.OnIncludeUnmatched(pattern);
    }
}

}  // namespace orvane
