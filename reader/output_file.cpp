// The file an entry is written to: opened without following links or blocking, written in
// blocks, closed on scope exit.
#include "output_file.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane {

namespace {

// The one error of this file's own: the name holds the protected file (the archive).
class OutputFileCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "orvane.output"; }
    std::string message(int) const override { return "the archive being read stands there"; }
};

const OutputFileCategory kOutputFileCategory;

std::error_code ArchiveThereError() {
    return {1, kOutputFileCategory};
}

}  // namespace

bool OutputFile::ArchiveThere(const std::error_code& error) {
    return error == ArchiveThereError();
}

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

std::error_code LastError() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

}  // namespace

OutputFile::~OutputFile() {
    Close();
}

std::error_code OutputFile::Open(const std::filesystem::path& path) {
    // Wide all the way: an ANSI conversion would let best-fit mapping turn look-alike characters
    // of an entry's name into real separators and dots.
    Close();
    m_bytesWritten = 0;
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
        return LastError();
    }
    if (m_protected.SameFileAs(IdentityOfHandle(handle))) {
        CloseHandle(handle);
        return ArchiveThereError();
    }
    m_handle = handle;
    if (!SetEndOfFile(handle)) {  // at offset 0: truncates a file that existed
        const std::error_code error = LastError();
        Close();
        return error;
    }
    return {};
}

std::error_code OutputFile::OpenNew(const std::filesystem::path& path) {
    Close();
    m_bytesWritten = 0;
    const HANDLE handle = OpenForWriting(path.c_str(), CREATE_NEW);
    if (handle == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    m_handle = handle;
    return {};
}

bool OutputFile::AlreadyThere(const std::error_code& error) {
    return error.category() == std::system_category() &&
           (error.value() == ERROR_FILE_EXISTS || error.value() == ERROR_ALREADY_EXISTS);
}

std::error_code OutputFile::SetModificationTime(const UnixTime& time) {
    const FileTimeBytes raw = UnixToFileTime(time);
    FILETIME written;
    written.dwLowDateTime = raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<DWORD>(raw[3]) << 24;
    written.dwHighDateTime = raw[4] | raw[5] << 8 | raw[6] << 16 | static_cast<DWORD>(raw[7]) << 24;
    return SetFileTime(m_handle, nullptr, nullptr, &written) ? std::error_code{} : LastError();
}

std::error_code OutputFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(m_handle, data, chunk, &written, nullptr)) {
            return LastError();
        }
        if (written == 0) {
            return {ERROR_WRITE_FAULT, std::system_category()};
        }
        data += written;
        size -= written;
        m_bytesWritten += written;
    }
    return {};
}

std::error_code OutputFile::Close() {
    if (m_handle == nullptr) {
        return {};
    }
    const bool closed = CloseHandle(m_handle);
    m_handle = nullptr;
    return closed ? std::error_code{} : LastError();
}

#else

namespace {

// O_EXCL refuses any name already taken, a dangling link included, so the file is ours and new.
constexpr int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
// O_NONBLOCK keeps a pipe or device swapped in since the fstatat from blocking the open; for the
// regular file that is all this flag ever stays on, it changes nothing.
constexpr int kOpenExisting = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, like any new file

// An ordinary file with one name: truncating it changes nothing but this entry's file.
bool IsPlainFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

int CreateNew(int folder, const char* name) {
    return ::openat(folder, name, kCreateNew, kNewFileMode);
}

// The name is dropped (the link, not what it points at; one name of a hard-linked file, not
// its data) and a fresh file takes its place.
int Replace(int folder, const char* name) {
    if (::unlinkat(folder, name, 0) != 0) {
        return -1;  // a folder, or no right to remove: the entry fails
    }
    return CreateNew(folder, name);
}

// What OpenSafely gives where the name holds the protected file.
constexpr int kProtectedFileThere = -2;

// The name is taken: what stands there decides. -1 with errno set when it cannot be opened.
int OpenTakenName(int folder, const char* name, const FileIdentity& protectedFile) {
    struct stat before;
    if (::fstatat(folder, name, &before, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? CreateNew(folder, name) : -1;
    }
    if (S_ISDIR(before.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    if (!IsPlainFile(before)) {
        return Replace(folder, name);
    }
    // The name may have changed since the fstatat: O_NOFOLLOW fails on a link (ELOOP),
    // O_NONBLOCK on a pipe without a reader (ENXIO), and the fstat below catches whatever else
    // was opened.
    const int fd = ::openat(folder, name, kOpenExisting);
    if (fd < 0) {
        return errno == ELOOP || errno == ENXIO ? Replace(folder, name) : -1;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !IsPlainFile(opened)) {
        ::close(fd);
        return Replace(folder, name);
    }
    if (protectedFile.SameFileAs(IdentityOf(opened))) {
        ::close(fd);
        return kProtectedFileThere;
    }
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A free name, the usual case in a fresh folder, costs one system call.
int OpenSafely(int folder, const char* name, const FileIdentity& protectedFile) {
    const int fd = CreateNew(folder, name);
    return fd >= 0 || errno != EEXIST ? fd : OpenTakenName(folder, name, protectedFile);
}

std::error_code LastError() {
    return {errno, std::system_category()};
}

}  // namespace

OutputFile::~OutputFile() {
    Close();
}

std::error_code OutputFile::Open(const std::filesystem::path& path) {
    return OpenIn(AT_FDCWD, path.c_str());
}

std::error_code OutputFile::OpenIn(int folder, const char* name) {
    Close();
    m_bytesWritten = 0;
    m_fd = OpenSafely(folder, name, m_protected);
    if (m_fd == kProtectedFileThere) {
        m_fd = -1;
        return ArchiveThereError();
    }
    return m_fd >= 0 ? std::error_code{} : LastError();
}

std::error_code OutputFile::OpenNew(const std::filesystem::path& path) {
    return OpenNewIn(AT_FDCWD, path.c_str());
}

std::error_code OutputFile::OpenNewIn(int folder, const char* name) {
    Close();
    m_bytesWritten = 0;
    m_fd = CreateNew(folder, name);
    return m_fd >= 0 ? std::error_code{} : LastError();
}

bool OutputFile::AlreadyThere(const std::error_code& error) {
    return error.category() == std::system_category() && error.value() == EEXIST;
}

std::error_code OutputFile::SetModificationTime(const UnixTime& time) {
    const struct timespec times[2] = {
        {0, UTIME_OMIT},  // the access time stays as the writing left it
        {static_cast<time_t>(time.seconds), static_cast<long>(time.nanoseconds)},
    };
    return ::futimens(m_fd, times) == 0 ? std::error_code{} : LastError();
}

std::error_code OutputFile::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return LastError();
        }
        if (written == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
        m_bytesWritten += written;
    }
    return {};
}

std::error_code OutputFile::Close() {
    if (m_fd < 0) {
        return {};
    }
    // The descriptor is gone whatever close returns (also on EINTR, on Linux): never retried.
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0 ? std::error_code{} : LastError();
}

#endif

}  // namespace orvane
