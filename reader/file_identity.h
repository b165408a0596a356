// Which file a handle stands for, whatever name it was reached by: the volume and the file's
// number on it (st_dev and st_ino; the volume serial and file index on Windows).
#pragma once

#include <cstdint>

namespace orvane {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool known = false;  // false when the system could not say; such an identity matches nothing

    bool SameFileAs(const FileIdentity& other) const {
        return known && other.known && volume == other.volume && file == other.file;
    }
};

}  // namespace orvane
