// Which folders orvane mounts serve, from the kernel's mount table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::mount {

// One mount of /proc/self/mountinfo, its fields' octal escapes undone.
struct MountLine {
    std::string point;   // where it is mounted
    std::string type;    // "fuse.orvane" for ours
    std::string source;  // what is mounted there (for ours, the archive's absolute path)
};

// Every mount the kernel's table lists for this process, in its order.
std::vector<MountLine> MountTable();

// True when the absolute path `folder` is the mount point of an orvane mount (type "fuse.orvane")
// in /proc/self/mountinfo.
bool IsOrvaneMount(std::string_view folder);

// A mount point field of /proc/self/mountinfo with its octal escapes ("\040" for a space, and
// tab, newline and backslash alike) turned back into bytes.
std::string UnescapeMountField(std::string_view field);

}  // namespace orvane::mount
