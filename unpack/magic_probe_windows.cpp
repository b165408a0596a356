// The magic check on Windows: CreateFileW and ReadFile, so a refusal carries the reason of the
// call that failed (a file another program holds, a path to no drive) rather than the C
// runtime's errno, which folds many of them into one.
#include "archive_checks.h"

#include <windows.h>

#include "system_path.h"
#include "tag_code.h"

namespace orvane {

bool StartsWithMagic(const NativeString& path, std::error_code& reason) {
    reason.clear();
    // Other readers stay welcome, and so does a program that deletes or renames the file; one
    // that is still writing it (a download) is refused with its sharing reason.
    const HANDLE file = ::CreateFileW(SystemPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
        return false;
    }
    unsigned char magic[4] = {};
    DWORD got = 0;
    DWORD total = 0;
    // A short read is not the end of the file on every device; read until four bytes or none.
    while (total < sizeof magic) {
        if (!::ReadFile(file, magic + total, static_cast<DWORD>(sizeof magic) - total, &got, nullptr)) {
            reason = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
            break;
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    ::CloseHandle(file);
    return total == sizeof magic && LoadU32(magic) == tags::kHv30;
}

}  // namespace orvane
