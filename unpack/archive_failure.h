// A failure that dooms every later entry of an archive (no output folder, a full disk, a quota,
// a read-only file system): the archive stops there and is reported once, not entry by entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "entry_outcome.h"

namespace orvane {

enum class ArchiveProblem {
    None,
    OutputFolderNotCreated,  // the output folder cannot be made or opened
    DiskFull,                // ENOSPC; ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL
    QuotaExceeded,           // EDQUOT; ERROR_DISK_QUOTA_EXCEEDED
    ReadOnly,                // EROFS; ERROR_WRITE_PROTECT
};

struct ArchiveFailure {
    ArchiveProblem problem = ArchiveProblem::None;
    std::error_code osError;       // the OS reason
    std::filesystem::path folder;  // the output folder, for OutputFolderNotCreated
    // Of the entries the patterns chose (`entries`), those not on disk when the archive stopped:
    // neither written whole nor kept (-k). Failed and skipped entries before the failure count
    // too, though each was reported on its own.
    std::uint32_t notWritten = 0;
    std::uint32_t entries = 0;
};

// The problem an OS error is for every entry after it, or None when it concerns one entry only.
ArchiveProblem ProblemForLaterEntries(const std::error_code& error);

// True when `outcome` failed for a reason that dooms the entries after it: creating its folder,
// creating its file or writing it met a full disk, a quota or a read-only file system.
bool DoomsLaterEntries(const EntryOutcome& outcome);

}  // namespace orvane
