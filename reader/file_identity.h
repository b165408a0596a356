// Which file a handle stands for, whatever name it was reached by: the volume and the file's
// number on it (st_dev and st_ino; the volume serial and file index on Windows).
#pragma once

#include <cstdint>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvane {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool known = false;  // false when the system could not say; such an identity matches nothing

    bool SameFileAs(const FileIdentity& other) const {
        return known && other.known && volume == other.volume && file == other.file;
    }
};

#ifdef _WIN32
// The identity of the file open as `handle` (a HANDLE; windows.h stays out of this header).
FileIdentity IdentityOfHandle(void* handle);
#else
// The identity of the file `info` describes (from stat or fstat).
inline FileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}
#endif

}  // namespace orvane
