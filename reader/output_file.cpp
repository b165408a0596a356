// The file an entry is written to: opened without following links or blocking, written in
// blocks, closed on scope exit.
#include "output_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane {

#ifdef _WIN32

namespace {

// FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link or junction itself, never its target.
HANDLE OpenForWriting(const wchar_t* path, DWORD disposition) {
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// An ordinary file on disk with one name: safe to truncate and write.
bool IsPlainFile(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
           info.nNumberOfLinks == 1;
}

}  // namespace

OutputFile::~OutputFile() {
    if (m_handle != nullptr) {
        CloseHandle(m_handle);
    }
}

bool OutputFile::Open(const std::filesystem::path& path) {
    // Wide all the way: an ANSI conversion would let best-fit mapping turn look-alike characters
    // of an entry's name into real separators and dots.
    const wchar_t* name = path.c_str();
    HANDLE handle = OpenForWriting(name, OPEN_ALWAYS);
    if (handle != INVALID_HANDLE_VALUE && !IsPlainFile(handle)) {
        // A link, a device or a second name of another file: drop that name and make a new file
        // in its place, as a careful extractor does; the old target is never written.
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        if (DeleteFileW(name)) {
            handle = OpenForWriting(name, CREATE_NEW);
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    SetEndOfFile(handle);  // at offset 0: truncates a file that existed
    m_handle = handle;
    return true;
}

void OutputFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(m_handle, data, chunk, &written, nullptr) || written == 0) {
            return;
        }
        data += written;
        size -= written;
    }
}

namespace {

// A symbolic link, a junction or any other reparse point: a folder that may lead elsewhere.
bool IsLinkOnDisk(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

#else

namespace {

// O_EXCL refuses any name already taken, a dangling link included, so the file is ours and new.
constexpr int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
// O_NONBLOCK keeps a pipe or device swapped in since the lstat from blocking the open; for the
// regular file that is all this flag ever stays on, it changes nothing.
constexpr int kOpenExisting = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, like any new file

// An ordinary file with one name: truncating it changes nothing but this entry's file.
bool IsPlainFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

int CreateNew(const char* path) {
    return ::open(path, kCreateNew, kNewFileMode);
}

// The name is dropped (the link, not what it points at; one name of a hard-linked file, not
// its data) and a fresh file takes its place.
int Replace(const char* path) {
    if (::unlink(path) != 0) {
        return -1;  // a folder, or no right to remove: the entry fails
    }
    return CreateNew(path);
}

int OpenSafely(const char* path) {
    struct stat before;
    if (::lstat(path, &before) != 0) {
        return errno == ENOENT ? CreateNew(path) : -1;
    }
    if (!IsPlainFile(before)) {
        return S_ISDIR(before.st_mode) ? -1 : Replace(path);
    }
    // The name may have changed since the lstat: O_NOFOLLOW fails on a link (ELOOP), O_NONBLOCK
    // on a pipe without a reader (ENXIO), and the fstat below catches whatever else was opened.
    const int fd = ::open(path, kOpenExisting);
    if (fd < 0) {
        return errno == ELOOP || errno == ENXIO ? Replace(path) : -1;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !IsPlainFile(opened)) {
        ::close(fd);
        return Replace(path);
    }
    if (::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

OutputFile::~OutputFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool OutputFile::Open(const std::filesystem::path& path) {
    m_fd = OpenSafely(path.c_str());
    return m_fd >= 0;
}

void OutputFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

namespace {

bool IsLinkOnDisk(const std::filesystem::path& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

#endif

bool PassesThroughLinkedFolder(const std::filesystem::path& folder,
                               const std::filesystem::path& relative) {
    std::filesystem::path current = folder;
    for (const std::filesystem::path& component : relative.parent_path()) {
        current /= component;
        if (IsLinkOnDisk(current)) {
            return true;
        }
    }
    return false;
}

}  // namespace orvane
