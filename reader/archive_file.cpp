// A read-only handle on the archive that reads at explicit offsets, so threads can share it.
#include "archive_file.h"

#ifdef _WIN32
#include <windows.h>

#include "system_path.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orvane {

ArchiveFile::~ArchiveFile() {
    Close();
}

#ifdef _WIN32

bool ArchiveFile::Open(const std::filesystem::path& path) {
    Close();
    HANDLE handle = CreateFileW(SystemPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    m_handle = handle;
    return true;
}

void ArchiveFile::Close() {
    if (m_handle != nullptr) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
}

std::size_t ArchiveFile::ReadAt(std::int64_t offset, void* buffer, std::size_t size) const {
    std::size_t done = 0;
    while (m_handle != nullptr && offset >= 0 && done < size) {
        // An OVERLAPPED offset on a handle opened for synchronous use reads there and waits.
        OVERLAPPED at{};
        const std::int64_t position = offset + static_cast<std::int64_t>(done);
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const std::size_t left = size - done;
        const DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(m_handle, static_cast<char*>(buffer) + done, want, &got, &at) || got == 0) {
            break;  // ERROR_HANDLE_EOF at the end, or a read error: what arrived stands
        }
        done += got;
    }
    return done;
}

std::int64_t ArchiveFile::Size() const {
    LARGE_INTEGER size{};
    if (m_handle == nullptr || !GetFileSizeEx(m_handle, &size)) {
        return -1;
    }
    return size.QuadPart;
}

FileIdentity ArchiveFile::Identity() const {
    return IdentityOfHandle(m_handle);
}

#else

bool ArchiveFile::Open(const std::filesystem::path& path) {
    Close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    return m_fd >= 0;
}

void ArchiveFile::Adopt(int fd) {
    Close();
    m_fd = fd;
}

void ArchiveFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

std::size_t ArchiveFile::ReadAt(std::int64_t offset, void* buffer, std::size_t size) const {
    std::size_t done = 0;
    while (m_fd >= 0 && offset >= 0 && done < size) {
        const ssize_t got = ::pread(m_fd, static_cast<char*>(buffer) + done, size - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;  // the end of the file, or a read error: what arrived stands
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::int64_t ArchiveFile::Size() const {
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
        return -1;
    }
    if (S_ISREG(info.st_mode)) {
        return static_cast<std::int64_t>(info.st_size);
    }
    // A device that serves a file (the WebAssembly engine's archives) tells its length only to a
    // seek to its end; reads name their offsets, so where the seek leaves the handle is no matter.
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

FileIdentity ArchiveFile::Identity() const {
    struct stat info;
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0) {
        return {};
    }
    return IdentityOf(info);
}

#endif

}  // namespace orvane
