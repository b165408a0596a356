// The unpack driver: one archive path in, a folder of extracted files out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "path_pieces.h"
#include "stop_flag.h"
#include "unpack_platform.h"

namespace orvane {

struct UnpackOptions {
    // Where the output folder goes; beside the archive when empty. The folder's name is the
    // archive's name without its extension either way.
    std::optional<std::filesystem::path> outputParent;
    // The folder the entries go straight into, whatever the archive is called; outputParent is
    // then not used, and the archive is known by its content alone (no ".hv3" needed), since its
    // name makes no folder's. Several archives may share it: a later entry replaces an earlier
    // one at the same name unless keepOldFiles.
    std::optional<std::filesystem::path> outputFolder{};
    // Once set, the unpack stops between two writes: the file being written is dropped before it
    // ever had a name, no later entry is started, and UnpackHv3 returns. Files already written
    // stay.
    // Null when nothing can stop the unpack.
    const StopFlag* stopRequested = nullptr;
    // Shell-style patterns over entry names (see GlobMatches): an entry is unpacked when it
    // matches some include (or there is none) and no exclude. Each include that matches no entry
    // of an archive is told to the platform.
    std::vector<std::u16string> includes{};
    std::vector<std::u16string> excludes{};
    // Never replace what stands at an entry's name: the entry is left out (EntryFate::Kept).
    bool keepOldFiles = false;
    // Give each file its entry's MTIM as modification time, where MTIM makes a date.
    bool keepTimes = false;
    // Threads that extract entries at once: 0 for the number of online CPUs (at most 4). Every
    // number leaves the same files and reports the same outcomes in table order; with 1 the
    // entries are extracted one after another on the calling thread, which also gets each
    // block's progress as it is written.
    unsigned workers = 1;
    // Unpack what an archive cut short still holds (CHv3Reader::OpenSalvaging) after telling the
    // platform about the cut (OnArchiveCut), rather than refuse it as damaged.
    bool salvageCut = false;
    // Take every CRC3 record as CRC-32, as for an archive that says so (CHv3Reader::Crc32Marked).
    bool assumeCrc32 = false;
};

// Checks the path's form, extension and magic, opens the archive, creates the output folder and
// writes every entry whose name is safe into it, in file-table order, with the sub-folders the
// names ask for. Each file appears at its name only once it is whole. Warnings, the outcome of
// every entry and the includes that matched nothing go through `platform`. Returns early,
// leaving no incomplete file behind, once `options.stopRequested` is set; and after one report
// (OnArchiveFailed) when the output folder cannot be made or an entry meets a failure that dooms
// the later ones (a full disk, a quota, a read-only file system).
void UnpackHv3(NativeString path, UnpackPlatform& platform, const UnpackOptions& options = {});

}  // namespace orvane
