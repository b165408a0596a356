// orvane mount and orvane unmount; each returns the process's exit status.
#pragma once

#include <string>

namespace orvane::mount {

struct MountArguments {
    std::string archive;
    std::string mountPoint;
    bool foreground = false;  // -f: serve in this process until unmounted
};

// Checks everything that can fail before mounting (the archive, the mount point, /dev/fuse),
// then mounts. Without -f the command returns once the mount is ready and a background process
// serves it; with -f it returns when the mount ends (unmount, or SIGINT/SIGTERM/SIGHUP).
int RunMount(const MountArguments& arguments);

// Unmounts a folder that orvane mount serves (through fusermount3, so users can unmount too).
int RunUnmount(const std::string& mountPoint);

}  // namespace orvane::mount
