// The file an entry is written to: opened without following links or blocking, written in
// blocks, closed on scope exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "entry_sink.h"
#include "file_identity.h"
#include "file_time.h"

namespace orvane {

class OutputFile final : public EntrySink {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates `path`, or truncates the ordinary file already there, for writing; the OS reason
    // when it cannot. Whatever else stands at `path` (a link, a pipe, a device, a file with a
    // second name) is removed and replaced by a new file, so nothing outside the path's own
    // folder is ever opened for writing, and the open never waits on a pipe or a device.
    std::error_code Open(const std::filesystem::path& path);
    // Creates `path` only when nothing at all stands there, not even a dangling link, in one
    // step with no window between the test and the creation. AlreadyThere(error) tells that
    // case from the other failures.
    std::error_code OpenNew(const std::filesystem::path& path);
    static bool AlreadyThere(const std::error_code& error);
    // From now on Open leaves this file alone where it stands at the name, failing with an error
    // that ArchiveThere(error) recognises: an entry named like the archive being read must
    // never truncate the archive it is still being read from.
    void Protect(const FileIdentity& archive) { m_protected = archive; }
    static bool ArchiveThere(const std::error_code& error);
#ifndef _WIN32
    // Open and OpenNew for `name` inside the held folder `folder` (a descriptor, or AT_FDCWD).
    std::error_code OpenIn(int folder, const char* name);
    std::error_code OpenNewIn(int folder, const char* name);
    // The open file's descriptor, for copies the system makes itself (see RangeCopier).
    int Descriptor() const { return m_fd; }
#endif
    // Writes all of `data` or returns the OS reason why not (a full disk, a quota, an I/O error);
    // BytesWritten() then tells how much did reach the file.
    std::error_code Write(const char* data, std::size_t size) override;
    // Sets the open file's modification time (on the file itself, never through a name that
    // could have been swapped for a link since it was opened).
    std::error_code SetModificationTime(const UnixTime& time);
    // Closes the file; a deferred write error (a network or quota file system) shows up here.
    std::error_code Close();
    std::int64_t BytesWritten() const { return m_bytesWritten; }
    // Counts bytes that reached the file by a copy made inside the system rather than Write.
    void CountCopied(std::size_t bytes) { m_bytesWritten += static_cast<std::int64_t>(bytes); }

private:
#ifdef _WIN32
    void* m_handle = nullptr;  // a HANDLE; windows.h stays out of this header
#else
    int m_fd = -1;
#endif
    std::int64_t m_bytesWritten = 0;
    FileIdentity m_protected;
};

}  // namespace orvane
