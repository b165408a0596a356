// The file an entry is written to: written where no one sees it, and given its name in one step
// once every byte is there, so a name never holds a partial file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "entry_sink.h"
#include "file_identity.h"
#include "file_time.h"

namespace orvane {

// The life of one output file: Open (or OpenNew), Write, SetModificationTime, Finish, Commit.
// Until Commit nothing appears at the name and what stands there is untouched. On Linux the file
// has no name at all while it is written (O_TMPFILE) and Commit links it to its name; where the
// file system refuses unnamed files, and on Windows, it is written under a hidden temporary name
// in the same folder, ".NAME.orvane-XXXXXX" (see TemporaryNameFor), and Commit renames it. A file
// that is not committed (a failure, a stop, the destructor) is dropped: an unnamed one vanishes
// with its descriptor, even when the process is killed; a temporary name is removed.
class OutputFile final : public EntrySink {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Prepares the file that Commit puts at `path`, replacing whatever stands there then in one
    // step: a file (its other names keep their data), a link (never followed), a pipe or device
    // (never opened). The OS reason when the file cannot be made in the folder.
    std::error_code Open(const std::filesystem::path& path);
    // The same for a name that must still be free when the file gets it, not even a dangling
    // link standing there: a name taken now fails at once with an error that AlreadyThere(error)
    // recognises, and so does Commit when the name was taken meanwhile, with nothing replaced.
    std::error_code OpenNew(const std::filesystem::path& path);
    static bool AlreadyThere(const std::error_code& error);
    // From now on Commit leaves this file alone where it stands at the name, failing with an
    // error that ArchiveThere(error) recognises: an entry named like the archive being read must
    // never replace the archive it is still being read from.
    void Protect(const FileIdentity& archive) { m_protected = archive; }
    static bool ArchiveThere(const std::error_code& error);
#ifndef _WIN32
    // Whether a close can report a write error that no write did (NFS and FUSE flush on close),
    // for the files of a folder: Finish then checks it before the file gets its name. A caller
    // that holds a folder for many files asks once (FolderCloses) instead of once per file.
    enum class CloseReports { Unknown, Maybe, Nothing };
    static CloseReports FolderCloses(int folder);
    // Open and OpenNew for `name` inside the folder `folder` (a descriptor, or AT_FDCWD), which
    // must stay open until Commit or Discard.
    std::error_code OpenIn(int folder, const char* name, CloseReports closes = CloseReports::Unknown);
    std::error_code OpenNewIn(int folder, const char* name, CloseReports closes = CloseReports::Unknown);
    // The open file's descriptor, for copies the system makes itself (see RangeCopier).
    int Descriptor() const { return m_fd; }
    // For tests: false makes every file take the hidden temporary name, as on a file system
    // without unnamed files. Process-wide; true by default.
    static void UseUnnamedFiles(bool use);
#endif
    // Writes all of `data` or returns the OS reason why not (a full disk, a quota, an I/O error);
    // BytesWritten() then tells how much did reach the file.
    std::error_code Write(const char* data, std::size_t size) override;
    // Writes over bytes written before, `offset` bytes from the file's start (a table filled in
    // once the data after it is known); the next Write still appends at the end.
    std::error_code WriteAt(std::uint64_t offset, const char* data, std::size_t size);
    // Sets the open file's modification time (on the file itself, never through a name).
    std::error_code SetModificationTime(const UnixTime& time);
    // Ends the writing: a write error that a file system reports only when a file is closed (a
    // network or quota file system) shows up here, and the file must then not be committed.
    std::error_code Finish();
    // Gives the finished file its name in one step. On failure (AlreadyThere, ArchiveThere, a
    // folder at the name, no right to rename) the file is dropped and the name left as it was.
    std::error_code Commit();
    // Drops the file: nothing appears at the name, and what stands there stays as it was.
    void Discard();
    std::int64_t BytesWritten() const { return m_bytesWritten; }
    // Counts bytes that reached the file by a copy made inside the system rather than Write.
    void CountCopied(std::size_t bytes) { m_bytesWritten += static_cast<std::int64_t>(bytes); }

    // The hidden name a file for `name` is written under where it cannot be unnamed: a dot, the
    // name (cut, on a character boundary, so that the whole stays within 255 bytes or UTF-16
    // units), ".orvane-" and six letters or digits from `random`.
    static std::string TemporaryNameFor(const std::string& name, std::uint64_t random);
    static std::wstring TemporaryNameFor(const std::wstring& name, std::uint64_t random);

private:
    std::error_code Prepare(bool onlyNew);
    std::error_code Replace();

    std::int64_t m_bytesWritten = 0;
    FileIdentity m_protected;
    bool m_onlyNew = false;
    bool m_finished = false;
#ifdef _WIN32
    void* m_handle = nullptr;  // a HANDLE; windows.h stays out of this header
    std::wstring m_target;     // the entry's path
    std::wstring m_temporary;  // the hidden temporary file's path, while it exists
#else
    int m_fd = -1;
    int m_folder = -1;        // the folder the name is in (AT_FDCWD, or a descriptor)
    int m_ownFolder = -1;     // that folder's descriptor when Open opened it itself
    bool m_unnamed = false;   // O_TMPFILE: the file has no name until Commit
    CloseReports m_closes = CloseReports::Unknown;  // what the folder's file system says
    std::string m_name;       // the entry's name inside m_folder
    std::string m_temporary;  // the hidden temporary name, while it exists
    std::error_code PrepareIn(int folder, const char* name, bool onlyNew, CloseReports closes);
    void CloseOwnFolder();
#endif
};

}  // namespace orvane
