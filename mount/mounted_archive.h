// An archive held open for a mount: one read-only descriptor, its folder tree and its attributes.
#pragma once

#include <memory>
#include <string>

#include "header_xattrs.h"
#include "mount_tree.h"

namespace orvane::mount {

class MountedArchive {
public:
    MountedArchive(int fd, MountTree tree, ExtendedAttributes rootAttributes);
    ~MountedArchive();
    MountedArchive(const MountedArchive&) = delete;
    MountedArchive& operator=(const MountedArchive&) = delete;

    // Every read goes through this one descriptor with pread, from any thread; the archive is
    // never opened again by name, so renaming it does not disturb the mount.
    int Descriptor() const { return m_fd; }
    const MountTree& Tree() const { return m_tree; }
    const ExtendedAttributes& RootAttributes() const { return m_rootAttributes; }

private:
    int m_fd;
    MountTree m_tree;
    ExtendedAttributes m_rootAttributes;
};

// Opens the archive named on the command line, read-only, checks and walks it as `orvane list`
// does, and builds its tree. Nothing when that fails, after a message on stderr.
std::unique_ptr<MountedArchive> LoadArchive(const std::string& argument);

}  // namespace orvane::mount
