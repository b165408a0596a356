// An archive held open for a mount: one read-only descriptor, its folder tree and its attributes.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "archive_file.h"
#include "header_xattrs.h"
#include "mount_tree.h"

namespace orvane::mount {

class MountedArchive {
public:
    // Takes over `fd`, the archive opened read-only, whose walk `reader` holds, and builds the
    // tree and attributes from them.
    MountedArchive(int fd, const CHv3Reader& reader, const struct stat& status);
    MountedArchive(const MountedArchive&) = delete;
    MountedArchive& operator=(const MountedArchive&) = delete;

    // Every read goes through this one descriptor at explicit offsets, from any thread; the
    // archive is never opened again by name, so renaming it does not disturb the mount.
    const ArchiveFile& Archive() const { return m_archive; }
    const MountTree& Tree() const { return m_tree; }
    const ExtendedAttributes& RootAttributes() const { return m_rootAttributes; }

private:
    ArchiveFile m_archive;
    MountTree m_tree;
    ExtendedAttributes m_rootAttributes;
};

// Opens the archive named on the command line, read-only, checks and walks it as `orvane list`
// does, and builds its tree. Nothing when that fails, after a message on stderr.
std::unique_ptr<MountedArchive> LoadArchive(const std::string& argument);

}  // namespace orvane::mount
