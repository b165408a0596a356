// Which folders orvane mounts serve, from the kernel's mount table.
#include "mount_table.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace orvane::mount {

namespace {

constexpr std::string_view kMountType = "fuse.orvane";

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

}  // namespace

std::string UnescapeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctalDigit(field[i + 1]) &&
            IsOctalDigit(field[i + 2]) && IsOctalDigit(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// A line: "36 35 98:0 / /mnt/point rw,noatime master:1 - fuse.orvane SOURCE ro,user_id=0,...":
// the fifth field is the mount point, the first after the lone "-" the type, the next the source.
std::vector<MountLine> MountTable() {
    std::vector<MountLine> mounts;
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) {
            words.push_back(word);
        }
        std::size_t separator = 6;
        while (separator < words.size() && words[separator] != "-") {
            ++separator;
        }
        if (separator + 2 < words.size()) {
            mounts.push_back({UnescapeMountField(words[4]), words[separator + 1],
                              UnescapeMountField(words[separator + 2])});
        }
    }
    return mounts;
}

bool IsOrvaneMount(std::string_view folder) {
    for (const MountLine& mount : MountTable()) {
        if (mount.type == kMountType && mount.point == folder) {
            return true;
        }
    }
    return false;
}

}  // namespace orvane::mount
