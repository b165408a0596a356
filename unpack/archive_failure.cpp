// A failure that dooms every later entry of an archive: which OS errors are such a failure.
#include "archive_failure.h"

#include "hv3_reader.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace orvane {

#ifdef _WIN32
namespace {
// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr int kDiskQuotaExceeded = 1295;
}  // namespace
#endif

ArchiveProblem ProblemForLaterEntries(const std::error_code& error) {
    // Error numbers mean something only within their category, so a code from any other one, the
    // generic category included, is never matched against the cases below. A default-made
    // error_code is in the system category with value 0 and ends in the default case.
    if (error.category() != std::system_category()) {
        return ArchiveProblem::None;
    }
    switch (error.value()) {
#ifdef _WIN32
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ArchiveProblem::DiskFull;
    case kDiskQuotaExceeded:
        return ArchiveProblem::QuotaExceeded;
    case ERROR_WRITE_PROTECT:
        return ArchiveProblem::ReadOnly;
#else
    case ENOSPC:
        return ArchiveProblem::DiskFull;
    case EDQUOT:
        return ArchiveProblem::QuotaExceeded;
    case EROFS:
        return ArchiveProblem::ReadOnly;
#endif
    default:
        return ArchiveProblem::None;
    }
}

bool DoomsLaterEntries(const EntryOutcome& outcome) {
    if (outcome.fate != EntryFate::Failed) {
        return false;
    }
    // Only failures on the writing side count. A link or a file in a folder's place concerns that
    // name alone, and an error met while reading the archive says nothing about the disk written
    // to.
    const bool writing = outcome.folderProblem == FolderProblem::NotCreated ||
                         (outcome.folderProblem == FolderProblem::None &&
                          (outcome.code == -1 || outcome.code == kExtractWriteFailed));
    return writing && ProblemForLaterEntries(outcome.osError) != ArchiveProblem::None;
}

}  // namespace orvane
