// The archive as a read-only FUSE file system: the low-level operations over a MountedArchive.
#pragma once

#define FUSE_USE_VERSION 312
#include <fuse_lowlevel.h>
#include <sys/types.h>

#include <atomic>

#include "mounted_archive.h"

namespace orvane::mount {

// What every operation reads; the session's user data. Nothing in it changes while mounted, so
// the operations run on many threads at once without a lock.
struct FilesystemContext {
    const MountedArchive& archive;
    uid_t owner;
    gid_t group;
    // Set once, while the session starts: when every file of the archive is sound and the kernel
    // can open files by itself, it opens them without asking us, keeping their pages cached; a
    // damaged file needs our open, which switches the page cache off for it.
    std::atomic<bool> opensInKernel{false};
};

const fuse_lowlevel_ops& ArchiveOperations();

}  // namespace orvane::mount
