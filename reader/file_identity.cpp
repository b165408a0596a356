// Which file a handle stands for, on Windows (POSIX reads it from a stat, in the header).
#include "file_identity.h"

#ifdef _WIN32
#include <windows.h>

namespace orvane {

FileIdentity IdentityOfHandle(void* handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == nullptr || !GetFileInformationByHandle(handle, &info)) {
        return {};
    }
    return {info.dwVolumeSerialNumber,
            static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow, true};
}

}  // namespace orvane
#endif
