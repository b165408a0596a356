// The sub-folders an entry's name asks for, made inside the output folder and never through a link.
#include "entry_folders.h"

#include "entry_name.h"

#ifdef _WIN32
#include <windows.h>

#include "system_path.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane {

namespace {

// Deeper names fail with "File name too long": each level holds a descriptor while the name is
// worked on, and a path this deep is past what the system's own path functions accept anyway.
constexpr std::size_t kMaxFolderDepth = 128;

bool IsNameSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

std::error_code OsError(int code) {
    return {code, std::system_category()};
}

}  // namespace

#ifdef _WIN32

OutputTree::OutputTree(const NativeString& outputFolder) : m_outputFolder(outputFolder) {}

OutputTree::~OutputTree() = default;

void OutputTree::Release(std::size_t keep) {
    m_chain.resize(keep);
}

// Makes the one folder (its parent exists and is a real folder) or finds it there, and says what
// now stands at its path.
FolderProblem OutputTree::Descend(const NativeString& component, std::error_code& error) {
    NativeString path = m_outputFolder;
    for (const HeldFolder& folder : m_chain) {
        path += kPathSeparator;
        path += folder.name;
    }
    path += kPathSeparator;
    path += component;
    path = SystemPathForm(path);
    if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        error = OsError(static_cast<int>(::GetLastError()));
        return FolderProblem::NotCreated;
    }
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = OsError(static_cast<int>(::GetLastError()));
        return FolderProblem::NotCreated;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return FolderProblem::Linked;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return FolderProblem::FileInTheWay;
    }
    m_chain.push_back({component});
    return FolderProblem::None;
}

std::error_code OutputTree::OpenFile(OutputFile& out, bool onlyNew) {
    return onlyNew ? out.OpenNew(m_leaf) : out.Open(m_leaf);
}

#else

OutputTree::OutputTree(const NativeString& outputFolder) : m_outputFolder(outputFolder) {
    m_root.fd = ::open(outputFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_root.fd < 0) {
        m_rootError = OsError(errno);
    }
}

OutputTree::~OutputTree() {
    Release(0);
    if (m_root.fd >= 0) {
        ::close(m_root.fd);
    }
}

void OutputTree::Release(std::size_t keep) {
    while (m_chain.size() > keep) {
        ::close(m_chain.back().fd);
        m_chain.pop_back();
    }
}

FolderProblem OutputTree::Descend(const NativeString& component, std::error_code& error) {
    if (m_root.fd < 0) {
        error = m_rootError;
        return FolderProblem::NotCreated;
    }
    if (m_chain.size() >= kMaxFolderDepth) {
        error = OsError(ENAMETOOLONG);
        return FolderProblem::NotCreated;
    }
    const int parent = Deepest().fd;
    const char* name = component.c_str();
    if (::mkdirat(parent, name, 0777) != 0 && errno != EEXIST) {
        error = OsError(errno);
        return FolderProblem::NotCreated;
    }
    // O_NOFOLLOW: whatever stands there now is what gets held, and a link is refused.
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        m_chain.push_back({component, fd, OutputFile::CloseReports::Unknown});
        return FolderProblem::None;
    }
    const int openError = errno;
    struct stat info;
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        error = OsError(openError);
        return FolderProblem::NotCreated;
    }
    if (S_ISLNK(info.st_mode)) {
        return FolderProblem::Linked;
    }
    if (!S_ISDIR(info.st_mode)) {
        return FolderProblem::FileInTheWay;
    }
    error = OsError(openError);
    return FolderProblem::NotCreated;
}

std::error_code OutputTree::OpenFile(OutputFile& out, bool onlyNew) {
    if (m_root.fd < 0) {
        return m_rootError;
    }
    HeldFolder& folder = Deepest();
    if (folder.closes == OutputFile::CloseReports::Unknown) {
        folder.closes = OutputFile::FolderCloses(folder.fd);
    }
    return onlyNew ? out.OpenNewIn(folder.fd, m_leaf.c_str(), folder.closes)
                   : out.OpenIn(folder.fd, m_leaf.c_str(), folder.closes);
}

#endif

EntryFolders OutputTree::Enter(std::u16string_view name) {
    EntryFolders result;
    // Every separator ends one folder of the name; the part after the last one is the file.
    std::size_t depth = 0;  // folders of this name matched or made so far
    std::size_t start = 0;
    for (std::size_t end = 0; end < name.size(); ++end) {
        if (!IsNameSeparator(name[end])) {
            continue;
        }
        const std::u16string_view component = name.substr(start, end - start);
        start = end + 1;
        if (component.empty()) {
            continue;  // "a//b": the folder "a" again
        }
        m_component.clear();
        AppendNativeUnits(component, m_component);
        if (depth < m_chain.size() && m_chain[depth].name == m_component) {
            ++depth;  // made and checked for an earlier name, and held since
            continue;
        }
        Release(depth);
        result.problem = Descend(m_component, result.error);
        if (result.problem != FolderProblem::None) {
            result.folder = name.substr(0, end);
            return result;
        }
        ++depth;
    }
    Release(depth);
    const std::u16string_view file = name.substr(start);
#ifdef _WIN32
    m_leaf = m_outputFolder;
    for (const HeldFolder& folder : m_chain) {
        m_leaf += kPathSeparator;
        m_leaf += folder.name;
    }
    m_leaf += kPathSeparator;
#else
    m_leaf.clear();
#endif
    AppendNativeUnits(file, m_leaf);
    return result;
}

std::error_code UsableFolder(const NativeString& folder, const std::error_code& created) {
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(SystemPathForm(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    const std::error_code probed =
        OsError(attributes == INVALID_FILE_ATTRIBUTES ? static_cast<int>(::GetLastError()) : ERROR_DIRECTORY);
#else
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    const std::error_code probed = OsError(errno);
#endif
    return created ? created : probed;
}

EntryFolders MakeEntryFolders(const NativeString& outputFolder, std::u16string_view name) {
    OutputTree tree(outputFolder);
    return tree.Enter(name);
}

}  // namespace orvane
