// The file an entry is written to: written where no one sees it, and given its name in one step
// once every byte is there, so a name never holds a partial file.
#include "output_file.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>

#include "system_path.h"
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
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

// A file name holds at most 255 bytes (POSIX) or UTF-16 units (Windows) on the usual file
// systems; the temporary name must fit wherever the entry's own name does.
constexpr std::size_t kMaxNameLength = 255;
constexpr char kTemporaryMark[] = ".orvane-";
constexpr std::size_t kRandomLetters = 6;
// A clash of six random letters is unlikely; a folder full of them would take these many tries.
constexpr int kTemporaryNameTries = 100;

// True for a unit that continues a character (a UTF-8 continuation byte, a low surrogate), where
// a name must not be cut.
bool ContinuesCharacter(char unit) {
    return (static_cast<unsigned char>(unit) & 0xC0) == 0x80;
}
bool ContinuesCharacter(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

template <typename String>
String TemporaryName(const String& name, std::uint64_t random) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const std::size_t room = kMaxNameLength - 1 - (sizeof(kTemporaryMark) - 1) - kRandomLetters;
    std::size_t kept = std::min(name.size(), room);
    while (kept > 0 && kept < name.size() && ContinuesCharacter(name[kept])) {
        --kept;
    }
    String result(1, '.');
    result.append(name, 0, kept);
    for (const char c : std::string_view(kTemporaryMark)) {
        result += static_cast<typename String::value_type>(c);
    }
    for (std::size_t i = 0; i < kRandomLetters; ++i) {
        result += static_cast<typename String::value_type>(kLetters[random % (sizeof(kLetters) - 1)]);
        random /= sizeof(kLetters) - 1;
    }
    return result;
}

// Each thread draws its temporary names from a generator of its own, seeded once.
std::uint64_t RandomNumber() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator();
}

}  // namespace

bool OutputFile::ArchiveThere(const std::error_code& error) {
    return error == ArchiveThereError();
}

std::string OutputFile::TemporaryNameFor(const std::string& name, std::uint64_t random) {
    return TemporaryName(name, random);
}

std::wstring OutputFile::TemporaryNameFor(const std::wstring& name, std::uint64_t random) {
    return TemporaryName(name, random);
}

OutputFile::~OutputFile() {
    Discard();
#ifndef _WIN32
    CloseOwnFolder();
#endif
}

#ifdef _WIN32

namespace {

std::error_code LastError() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

bool IsTaken(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// The identity of what stands at `path` now (the link itself, never its target); unknown when
// nothing does.
FileIdentity IdentityAt(const wchar_t* path) {
    const HANDLE handle = CreateFileW(path, FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    const FileIdentity identity = IdentityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

}  // namespace

std::error_code OutputFile::Open(const std::filesystem::path& path) {
    m_target = SystemPathForm(path);  // the temporary name beside it takes the same form
    return Prepare(false);
}

std::error_code OutputFile::OpenNew(const std::filesystem::path& path) {
    m_target = SystemPathForm(path);
    return Prepare(true);
}

// Wide all the way: an ANSI conversion would let best-fit mapping turn look-alike characters of
// an entry's name into real separators and dots.
std::error_code OutputFile::Prepare(bool onlyNew) {
    Discard();
    m_bytesWritten = 0;
    m_onlyNew = onlyNew;
    m_finished = false;
    // A taken name costs no copy under -k; Commit checks again, without a window.
    if (onlyNew && ::GetFileAttributesW(m_target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return {ERROR_FILE_EXISTS, std::system_category()};
    }
    const std::filesystem::path target(m_target);
    const std::wstring folder = target.parent_path().native();
    const std::wstring name = target.filename().native();
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::wstring temporary = folder;
        if (!temporary.empty() && temporary.back() != L'\\' && temporary.back() != L'/') {
            temporary += L'\\';
        }
        temporary += TemporaryName(name, RandomNumber());
        const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            m_handle = handle;
            m_temporary = std::move(temporary);
            return {};
        }
        if (!IsTaken(::GetLastError())) {
            return LastError();
        }
    }
    return {ERROR_FILE_EXISTS, std::system_category()};
}

bool OutputFile::AlreadyThere(const std::error_code& error) {
    return error.category() == std::system_category() && IsTaken(static_cast<DWORD>(error.value()));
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

std::error_code OutputFile::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        if (!WriteFile(m_handle, data, chunk, &written, &at)) {
            return LastError();
        }
        if (written == 0) {
            return {ERROR_WRITE_FAULT, std::system_category()};
        }
        data += written;
        size -= written;
        offset += written;
    }
    // A write at an offset moves a synchronous handle's position; the next Write appends.
    LARGE_INTEGER end{};
    return SetFilePointerEx(m_handle, end, nullptr, FILE_END) ? std::error_code{} : LastError();
}

std::error_code OutputFile::Finish() {
    if (m_handle == nullptr) {
        return m_temporary.empty() ? std::error_code{ERROR_INVALID_HANDLE, std::system_category()}
                                   : std::error_code{};
    }
    const bool closed = CloseHandle(m_handle);
    m_handle = nullptr;
    if (!closed) {
        const std::error_code error = LastError();
        Discard();
        return error;
    }
    m_finished = true;
    return {};
}

// MoveFileExW renames within the folder in one step; without MOVEFILE_REPLACE_EXISTING it fails
// on a taken name, which is what -k needs, and the usual free name costs one call.
std::error_code OutputFile::Commit() {
    if (!m_finished) {
        if (const std::error_code error = Finish()) {
            return error;
        }
    }
    if (::MoveFileExW(m_temporary.c_str(), m_target.c_str(), 0)) {
        m_temporary.clear();
        return {};
    }
    std::error_code error = LastError();
    if (AlreadyThere(error) && !m_onlyNew) {
        error = Replace();
    }
    Discard();
    return error;
}

std::error_code OutputFile::Replace() {
    if (m_protected.SameFileAs(IdentityAt(m_target.c_str()))) {
        return ArchiveThereError();
    }
    if (!::MoveFileExW(m_temporary.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return LastError();
    }
    m_temporary.clear();
    return {};
}

void OutputFile::Discard() {
    if (m_handle != nullptr) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
    if (!m_temporary.empty()) {
        ::DeleteFileW(m_temporary.c_str());
        m_temporary.clear();
    }
    m_finished = false;
}

#else

namespace {

// Every file is made new and ours: O_EXCL refuses any name already taken, a dangling link
// included.
constexpr int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, like any new file

std::atomic<bool> g_useUnnamedFiles{true};

std::error_code LastError() {
    return {errno, std::system_category()};
}

// A file system without O_TMPFILE says so with EOPNOTSUPP; kernels before it read the flag as
// O_DIRECTORY and fail with EISDIR (or ENOTDIR); some say EINVAL.
bool RefusesUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == ENOTDIR || error == EINVAL || error == ENOSYS;
}

// An unnamed file gets a name through its /proc link, which needs no privilege (AT_EMPTY_PATH
// does, on the kernels of this project's machines); without /proc no file is made unnamed. Unnamed
// files are Linux's: elsewhere (the WebAssembly build's file system) every file has a name.
bool ProcFdLinks() {
#ifdef __linux__
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
#else
    return false;
#endif
}

// renameat2 is Linux's too. Without it (the WebAssembly build's file system, which has no hard
// links either) a taken name is looked for first: one process writes there, so nothing can take
// the name between the look and the rename.
int RenameNoReplace(int folder, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
    return ::renameat2(folder, from, folder, to, RENAME_NOREPLACE);
#else
    struct stat standing;
    if (::fstatat(folder, to, &standing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(folder, from, folder, to);
#endif
}

// Linux 6.10 and later link an unnamed file the caller made through its descriptor itself
// (AT_EMPTY_PATH) without privilege, a path lookup cheaper than /proc's; older kernels refuse it
// with ENOENT, and the /proc link is used from then on.
std::atomic<bool> g_emptyPathLinks{true};

int LinkUnnamed(int fd, int folder, const char* name) {
#ifdef AT_EMPTY_PATH
    if (g_emptyPathLinks.load(std::memory_order_relaxed)) {
        const int result = ::linkat(fd, "", folder, name, AT_EMPTY_PATH);
        if (result == 0 || (errno != ENOENT && errno != EPERM)) {
            return result;
        }
        g_emptyPathLinks.store(false, std::memory_order_relaxed);
    }
#endif
    char procPath[40];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, procPath, folder, name, AT_SYMLINK_FOLLOW);
}

}  // namespace

// Local file systems whose close never reports a write error (they have no flush of their own):
// ext2/3/4, XFS, Btrfs, tmpfs, F2FS. Elsewhere (NFS, FUSE, SMB) a close may be the first to say
// that a write failed. A file made in a folder is on the folder's file system; a file's own
// descriptor serves as well.
OutputFile::CloseReports OutputFile::FolderCloses(int folder) {
#ifdef __linux__
    struct statfs info;
    if (::fstatfs(folder, &info) != 0) {
        return CloseReports::Maybe;
    }
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // F2FS
        return CloseReports::Nothing;
    default:
        return CloseReports::Maybe;
    }
#else
    (void)folder;
    return CloseReports::Maybe;
#endif
}

void OutputFile::UseUnnamedFiles(bool use) {
    g_useUnnamedFiles.store(use);
}

std::error_code OutputFile::Open(const std::filesystem::path& path) {
    return OpenIn(AT_FDCWD, path.c_str());
}

std::error_code OutputFile::OpenNew(const std::filesystem::path& path) {
    return OpenNewIn(AT_FDCWD, path.c_str());
}

std::error_code OutputFile::OpenIn(int folder, const char* name, CloseReports closes) {
    return PrepareIn(folder, name, false, closes);
}

std::error_code OutputFile::OpenNewIn(int folder, const char* name, CloseReports closes) {
    return PrepareIn(folder, name, true, closes);
}

std::error_code OutputFile::PrepareIn(int folder, const char* name, bool onlyNew, CloseReports closes) {
    Discard();
    CloseOwnFolder();
    m_bytesWritten = 0;
    m_onlyNew = onlyNew;
    m_closes = closes;
    // A path is split into its folder, held open here, and its last component.
    const std::filesystem::path path(name);
    if (folder == AT_FDCWD && path.has_parent_path()) {
        m_ownFolder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_ownFolder < 0) {
            return LastError();
        }
        folder = m_ownFolder;
        m_name = path.filename().native();
    } else {
        m_name = name;
    }
    m_folder = folder;
    return Prepare(onlyNew);
}

std::error_code OutputFile::Prepare(bool onlyNew) {
    // A taken name costs no copy under -k; Commit checks again, without a window.
    struct stat info;
    if (onlyNew && ::fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return {EEXIST, std::system_category()};
    }
    if (g_useUnnamedFiles.load(std::memory_order_relaxed) && ProcFdLinks()) {
        m_fd = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, kNewFileMode);
        if (m_fd >= 0) {
            m_unnamed = true;
            return {};
        }
        if (!RefusesUnnamedFiles(errno)) {
            return LastError();
        }
    }
    m_unnamed = false;
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::string temporary = TemporaryName(m_name, RandomNumber());
        m_fd = ::openat(m_folder, temporary.c_str(), kCreateNew, kNewFileMode);
        if (m_fd >= 0) {
            m_temporary = std::move(temporary);
            return {};
        }
        if (errno != EEXIST) {
            return LastError();
        }
    }
    return {EEXIST, std::system_category()};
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

namespace {

// Writes all of `data` through `writeSome`, which writes what it can of what it is given and says
// how much (or -1): at the file's position or at an offset, a short write goes on where it stopped.
template <typename WriteSome>
std::error_code WriteWhole(const char* data, std::size_t size, WriteSome writeSome) {
    while (size > 0) {
        const ssize_t written = writeSome(data, size);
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
    }
    return {};
}

}  // namespace

std::error_code OutputFile::Write(const char* data, std::size_t size) {
    return WriteWhole(data, size, [this](const char* bytes, std::size_t count) {
        const ssize_t written = ::write(m_fd, bytes, count);
        m_bytesWritten += written > 0 ? written : 0;
        return written;
    });
}

std::error_code OutputFile::WriteAt(std::uint64_t offset, const char* data, std::size_t size) {
    return WriteWhole(data, size, [this, &offset](const char* bytes, std::size_t count) {
        const ssize_t written = ::pwrite(m_fd, bytes, count, static_cast<off_t>(offset));
        offset += written > 0 ? static_cast<std::uint64_t>(written) : 0;
        return written;
    });
}

// A file system reports deferred write errors on every close of a descriptor (the flush of NFS
// and FUSE), so an unnamed file, which must stay open until it is linked, is checked by closing
// a copy of its descriptor, where closing can report anything at all (on ext4 the copy and its
// close cost a small file a tenth of its time). The descriptor is gone whatever close returns
// (also on EINTR, on Linux): never retried.
std::error_code OutputFile::Finish() {
    if (m_fd < 0) {
        return {EBADF, std::system_category()};
    }
    int result = 0;
    if (m_unnamed && m_closes == CloseReports::Unknown) {
        m_closes = FolderCloses(m_fd);
    }
    if (m_unnamed && m_closes == CloseReports::Nothing) {
        // nothing to check
    } else if (m_unnamed) {
        const int copy = ::dup(m_fd);
        result = copy < 0 ? -1 : ::close(copy);
    } else {
        result = ::close(m_fd);
        m_fd = -1;
    }
    if (result != 0) {
        const std::error_code error = LastError();
        Discard();
        return error;
    }
    m_finished = true;
    return {};
}

// The usual case, a free name, costs one call: linkat for an unnamed file (which fails on a taken
// name), renameat2 with RENAME_NOREPLACE for a temporary name. Only a taken name costs more.
std::error_code OutputFile::Commit() {
    if (!m_finished) {
        if (const std::error_code error = Finish()) {
            return error;
        }
    }
    std::error_code error;
    if (m_unnamed) {
        if (LinkUnnamed(m_fd, m_folder, m_name.c_str()) != 0) {
            error = LastError();
        }
    } else if (RenameNoReplace(m_folder, m_temporary.c_str(), m_name.c_str()) == 0) {
        m_temporary.clear();
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        // A file system without RENAME_NOREPLACE: a hard link fails on a taken name just the same.
        if (::linkat(m_folder, m_temporary.c_str(), m_folder, m_name.c_str(), 0) == 0) {
            ::unlinkat(m_folder, m_temporary.c_str(), 0);
            m_temporary.clear();
        } else {
            error = LastError();
        }
    } else {
        error = LastError();
    }
    if (AlreadyThere(error) && !m_onlyNew) {
        error = Replace();
    }
    Discard();
    CloseOwnFolder();
    return error;
}

// What stands at the name goes in the same step as the new file takes it: renameat replaces a
// file, a link or a pipe by name and never opens or follows it. An unnamed file needs a name to
// be renamed from first, the temporary one.
std::error_code OutputFile::Replace() {
    struct stat standing;
    if (::fstatat(m_folder, m_name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0 &&
        m_protected.SameFileAs(IdentityOf(standing))) {
        return ArchiveThereError();
    }
    if (m_unnamed) {
        for (int attempt = 0; m_temporary.empty() && attempt < kTemporaryNameTries; ++attempt) {
            std::string temporary = TemporaryName(m_name, RandomNumber());
            if (LinkUnnamed(m_fd, m_folder, temporary.c_str()) == 0) {
                m_temporary = std::move(temporary);
            } else if (errno != EEXIST) {
                return LastError();
            }
        }
        if (m_temporary.empty()) {
            return {EEXIST, std::system_category()};
        }
    }
    if (::renameat(m_folder, m_temporary.c_str(), m_folder, m_name.c_str()) != 0) {
        return LastError();  // Discard removes the temporary name
    }
    m_temporary.clear();
    return {};
}

void OutputFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlinkat(m_folder, m_temporary.c_str(), 0);
        m_temporary.clear();
    }
    m_unnamed = false;
    m_finished = false;
}

void OutputFile::CloseOwnFolder() {
    if (m_ownFolder >= 0) {
        ::close(m_ownFolder);
        m_ownFolder = -1;
    }
}

#endif

}  // namespace orvane
