// The walls a command puts around itself once it holds what it needs, so that a fault in its own
// name rules still cannot write outside its output, connect anywhere or run a program. On Linux
// the kernel's Landlock (which paths) and seccomp (which system calls); on Windows a job object
// without child processes and the process mitigation policies (RaiseProcessWalls).
#pragma once

#include <filesystem>
#include <vector>

namespace orvane::platform {

// Which walls are up, or with AvailableWalls which ones this system can put up.
struct Walls {
    int landlockAbi = 0;       // the kernel's Landlock ABI version; 0: no Landlock wall
    bool seccomp = false;      // the system-call filter
    bool jobObject = false;    // Windows: no child process
    bool mitigations = false;  // Windows: at least one mitigation policy taken
    bool off = false;          // --no-sandbox
};

// --no-sandbox: every later call puts up nothing (for debugging orvane itself).
void LeaveWallsDown();

// What this kernel (or Windows version) offers, as `orvane --version` tells it; nothing is raised.
Walls AvailableWalls();

// Windows: the job object and the mitigation policies, at the start of the process. Elsewhere
// nothing: the walls there depend on what each command needs, below.
Walls RaiseProcessWalls();

// The walls of each kind of command. Each is called once the command has opened what it opens
// before its work and before it starts any thread: Landlock holds the calling thread and the
// threads it starts afterwards, never those already running (with another thread running no
// Landlock wall is raised). `catalogs` is the folder of the message catalogues, read lazily.
// On a system without a wall, that wall is left out and the command runs as before.

// unpack: reads the archives, writes, makes and removes only below `outputRoots` (the folders
// that receive the output folders, which must exist).
Walls ConfineUnpack(const std::vector<std::filesystem::path>& archives,
                    const std::vector<std::filesystem::path>& outputRoots, const std::filesystem::path& catalogs);

// list, info, test and cat: read the archives, write nothing (standard output is already open).
Walls ConfineReading(const std::vector<std::filesystem::path>& archives, const std::filesystem::path& catalogs);

// pack: reads the named files and folders, writes only in the folder of the archive it makes.
Walls ConfinePack(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& targetFolder,
                  const std::filesystem::path& catalogs);

// mount's FUSE server once the mount is up: it reads the archive and serves /dev/fuse through
// descriptors it already holds, and opens nothing but the message catalogues.
Walls ConfineMountServer(const std::filesystem::path& catalogs);

}  // namespace orvane::platform
