// The unpack driver: one archive path in, a folder of extracted files out.
#include "unpack_archive.h"

#include <system_error>

#include "archive_checks.h"
#include "entry_name.h"
#include "hv3_reader.h"
#include "output_file.h"

namespace orvane {

namespace {

// Bytes the extractable entries declare, for progress only.
std::uint64_t DeclaredBytes(const CHv3Reader& reader) {
    std::uint64_t total = 0;
    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        const FileEntry entry = reader.GetEntry(index);
        if (entry.size > 0 && IsSafeEntryName(NameBeforeNul(entry.name))) {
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

}  // namespace

void UnpackHv3(NativeString path, UnpackPlatform& platform, const UnpackOptions& options) {
    const std::optional<PathPieces> pieces = SplitArchivePath(path);
    if (!pieces) {
        return;
    }
    if (!HasArchiveExtension(*pieces) || !StartsWithMagic(path)) {
        platform.ShowWarning(UnpackWarning::NotAnArchive, path);
        return;
    }

    CHv3Reader reader;
    if (reader.Open(path) < 0) {
        platform.ShowWarning(UnpackWarning::DamagedOrTruncated, path);
        return;
    }

    if (StopRequested(options.stopRequested)) {
        return;
    }
    const NativeString outputFolder =
        options.outputParent ? options.outputParent->native() + pieces->stem
                             : pieces->folder + pieces->stem;
    platform.CreateFolder(outputFolder);

    platform.OnArchiveOpened(DeclaredBytes(reader));
    reader.SetCopyObserver([&platform](std::size_t bytes) { platform.OnBytesWritten(bytes); });
    reader.SetStopFlag(options.stopRequested);

    // Names are joined as they stand: no sub-folder is created, so a name with a separator lands
    // only in a sub-folder that already exists.
    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        if (StopRequested(options.stopRequested)) {
            return;
        }
        const FileEntry entry = reader.GetEntry(index);
        const std::u16string_view name = NameBeforeNul(entry.name);
        if (!IsSafeEntryName(name)) {
            continue;
        }
        const NativeString relative = EntryNameToNative(name);
        // A sub-folder that is a link would carry the file out of the output folder.
        if (PassesThroughLinkedFolder(outputFolder, relative)) {
            continue;
        }
        const NativeString outputPath = outputFolder + kPathSeparator + relative;
        if (reader.ExtractEntry(outputPath, static_cast<std::uint32_t>(index)) == kExtractStopped) {
            RemoveIncompleteFile(outputPath);
            return;
        }
    }
}

}  // namespace orvane
