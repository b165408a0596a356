// The sub-folders an entry's name asks for, made inside the output folder and never through a link.
#include "entry_folders.h"

#include "entry_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#endif

namespace orvane {

namespace {

// Makes the one folder `path` (its parent exists and is a real folder) or finds it there, and
// says what now stands at `path`.
FolderProblem MakeOneFolder(const NativeString& path, std::error_code& error) {
#ifdef _WIN32
    if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        error = {static_cast<int>(::GetLastError()), std::system_category()};
        return FolderProblem::NotCreated;
    }
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = {static_cast<int>(::GetLastError()), std::system_category()};
        return FolderProblem::NotCreated;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return FolderProblem::Linked;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FolderProblem::None
                                                        : FolderProblem::FileInTheWay;
#else
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        error = {errno, std::system_category()};
        return FolderProblem::NotCreated;
    }
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        error = {errno, std::system_category()};
        return FolderProblem::NotCreated;
    }
    if (S_ISLNK(info.st_mode)) {
        return FolderProblem::Linked;
    }
    return S_ISDIR(info.st_mode) ? FolderProblem::None : FolderProblem::FileInTheWay;
#endif
}

}  // namespace

EntryFolders MakeEntryFolders(const NativeString& outputFolder, std::u16string_view name) {
    EntryFolders result;
    // Every separator ends one folder of the name; the part after the last one is the file.
    for (std::size_t end = name.find_first_of(u"\\/"); end != name.npos;
         end = name.find_first_of(u"\\/", end + 1)) {
        const std::u16string_view folder = name.substr(0, end);
        if (folder.empty() || folder.back() == u'\\' || folder.back() == u'/') {
            continue;  // "a//b": the folder "a" again
        }
        result.problem = MakeOneFolder(outputFolder + kPathSeparator + EntryNameToNative(folder),
                                       result.error);
        if (result.problem != FolderProblem::None) {
            result.folder = folder;
            return result;
        }
    }
    return result;
}

}  // namespace orvane
