// An archive held open for a mount: one read-only descriptor, its folder tree and its attributes.
#include "mounted_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "archive_checks.h"
#include "archive_path.h"
#include "diagnostics.h"

namespace orvane::mount {

MountedArchive::MountedArchive(int fd, const CHv3Reader& reader, const struct stat& status) {
    m_archive.Adopt(fd);
    const UnixTime archiveTime{status.st_mtim.tv_sec,
                               static_cast<std::uint32_t>(status.st_mtim.tv_nsec)};
    std::vector<TreeEntry> treeEntries;
    treeEntries.reserve(reader.Entries().size());
    for (const FileEntry& entry : reader.Entries()) {
        treeEntries.push_back({.rawName = entry.name,
                               .data = LocateEntryData(m_archive, status.st_size, entry),
                               .time = FileTimeToUnix(entry.mtime).value_or(archiveTime)});
    }
    m_tree = MountTree::Build(treeEntries, archiveTime);
    m_rootAttributes = HeaderAttributes(reader);
}

namespace {

// The descriptor until the mount takes it over: closed on every way out before that.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
    int Release() { return std::exchange(fd, -1); }
};

}  // namespace

std::unique_ptr<MountedArchive> LoadArchive(const std::string& argument) {
    const std::optional<NativeString> path = open::AbsoluteArchivePath(argument);
    if (!path) {
        open::ReportUnusablePath(argument);
        return nullptr;
    }
    // Non-blocking, so a pipe named like an archive cannot stall the open; read-only, never
    // anything else.
    Descriptor archive{::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    struct stat status {};
    if (archive.fd < 0 || fstat(archive.fd, &status) != 0) {
        report::PrintUnopenable(stderr, argument, std::error_code(errno, std::generic_category()));
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        report::PrintWarning(
            stderr, UnpackWarning::NotAnArchive, argument,
            std::error_code(S_ISDIR(status.st_mode) ? EISDIR : 0, std::generic_category()));
        return nullptr;
    }
    // The walk reads the very file the descriptor holds, even if it is renamed meanwhile.
    const std::string content = "/proc/self/fd/" + std::to_string(archive.fd);
    CHv3Reader reader;
    // The name is judged as given (its extension), the bytes are read through the descriptor.
    if (const std::optional<ArchiveRefusal> refusal =
            orvane::OpenArchive(content, *SplitArchivePath(*path), reader, CutArchives::Salvage)) {
        report::PrintWarning(stderr, refusal->warning, argument, refusal->reason);
        return nullptr;
    }
    // Mounted all the same: the entries before the end read as ever, the lost bytes give EIO.
    if (const std::optional<CutSummary> cut = SummarizeCut(reader)) {
        report::PrintCut(stderr, argument, *cut);
    }
    return std::make_unique<MountedArchive>(archive.Release(), reader, status);
}

}  // namespace orvane::mount
