// The FUSE session of one mount: mount, go to the background, serve, unmount.
#pragma once

#include <string>

#include "mounted_archive.h"

namespace orvane::mount {

// Mounts `archive` read-only at `mountPoint` (an absolute path), named by `source` (the archive's
// absolute path) in the mount table, and serves it with FUSE's multithreaded loop. Without `foreground`, the calling process exits 0 as soon as the mount is
// ready and a background process serves it. Returns the exit status when serving ends.
int Serve(const MountedArchive& archive, const std::string& source, const std::string& mountPoint, bool foreground);

}  // namespace orvane::mount
