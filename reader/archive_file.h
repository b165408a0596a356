// A read-only handle on the archive that reads at explicit offsets, so threads can share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "file_identity.h"

namespace orvane {

// The archive stream of the walk keeps a position and flags and serves one thread; extraction
// reads through this handle instead: every read names its offset, and nothing else changes, so
// any number of threads may read through one handle at once.
class ArchiveFile {
public:
    ArchiveFile() = default;
    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Opened for reading only; other readers and writers are not locked out. False when it
    // cannot be opened; every read then delivers nothing.
    bool Open(const std::filesystem::path& path);
    void Close();

    // Reads up to `size` bytes at `offset` and returns how many arrived: fewer only at the end of
    // the file or on a read error, none for a negative offset.
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t size) const;
    // The open file's length in bytes, or -1 when it cannot be told.
    std::int64_t Size() const;
    // The open file's identity, so that no entry is ever written over the archive itself.
    FileIdentity Identity() const;
#ifndef _WIN32
    // Takes over `fd`, a descriptor opened for reading elsewhere; it is closed with the handle.
    void Adopt(int fd);
    // The descriptor, for copies the system makes itself (see RangeCopier).
    int Descriptor() const { return m_fd; }
#endif

private:
#ifdef _WIN32
    void* m_handle = nullptr;  // a HANDLE; windows.h stays out of this header
#else
    int m_fd = -1;
#endif
};

}  // namespace orvane
