// One folder made by the system, with the reason of the call that failed.
#include "one_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "system_path.h"
#else
#include <cerrno>
#include <sys/stat.h>
#endif

namespace orvane {

// Tries to create the folder first and looks at what stands there after a failure, so a folder
// that another process makes at the same moment still counts as success.
std::error_code MakeOneFolder(const std::filesystem::path& folder) {
#ifdef _WIN32
    const std::wstring path = SystemPathForm(folder);
    if (::CreateDirectoryW(path.c_str(), nullptr)) {
        return {};
    }
    // Taken before GetFileAttributesW, which can replace the last error with its own.
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    return {static_cast<int>(error), std::system_category()};
#else
    if (::mkdir(folder.c_str(), 0777) == 0) {
        return {};
    }
    // Saved first because stat may overwrite errno; stat follows links, so a symbolic link to a
    // folder passes as a folder.
    const int error = errno;
    struct stat status {};
    if (error == EEXIST && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        return {};
    }
    return {error, std::generic_category()};
#endif
}

}  // namespace orvane
