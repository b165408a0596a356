// The sub-folders an entry's name asks for, made inside the output folder and never through a link.
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "output_file.h"
#include "path_pieces.h"

namespace orvane {

enum class FolderProblem {
    None,
    Linked,       // a folder on the way is a link (or a junction): it would lead elsewhere
    FileInTheWay, // something that is not a folder stands where a folder must be
    NotCreated,   // the folder could not be made (error says why)
};

struct EntryFolders {
    FolderProblem problem = FolderProblem::None;
    std::u16string folder;  // the folder the problem is about, as the name spells it ("docs\sub")
    std::error_code error;  // NotCreated only
};

// The output folder as one thread of an unpack sees it. Enter makes each folder a name passes
// through, one level at a time, and checks each right after making it, before going one level
// deeper, so nothing is ever made through a link; OpenFile then opens the file in the last one.
// On POSIX each folder is held open (opened without following links) and the file is opened
// relative to it: no folder can be swapped for a link between the check and the open, and a
// folder that the previous entry's name shared is neither made nor checked again. On Windows
// the folders are made and checked by path, once for a run of entries in the same folder. The
// output folder itself is trusted and may be a link. Not shared between threads.
class OutputTree {
public:
    explicit OutputTree(const NativeString& outputFolder);
    ~OutputTree();
    OutputTree(const OutputTree&) = delete;
    OutputTree& operator=(const OutputTree&) = delete;

    // `name` is a safe name (see JudgeEntryName); both separators count.
    EntryFolders Enter(std::u16string_view name);
    // The file the last successful Enter named, prepared by OutputFile: as Open does, or with
    // `onlyNew` as OpenNew does. The folder stays held until the next Enter, so the file can be
    // committed in it.
    std::error_code OpenFile(OutputFile& out, bool onlyNew);

private:
    struct HeldFolder {
        NativeString name;  // one component, as on disk
#ifndef _WIN32
        int fd = -1;
        // Asked of the folder's file system when a file is first made in it.
        OutputFile::CloseReports closes = OutputFile::CloseReports::Unknown;
#endif
    };
    // The folder `component` inside the deepest held one, made if missing, then held.
    FolderProblem Descend(const NativeString& component, std::error_code& error);
    void Release(std::size_t keep);

    NativeString m_outputFolder;
#ifndef _WIN32
    HeldFolder m_root;            // the output folder itself (fd -1 when it cannot be opened)
    std::error_code m_rootError;  // why the output folder could not be opened
    HeldFolder& Deepest() { return m_chain.empty() ? m_root : m_chain.back(); }
#endif
    std::vector<HeldFolder> m_chain;  // the folders of the last name entered, outermost first
    NativeString m_component;         // reused for each component
    NativeString m_leaf;              // the file's own name (POSIX) or its whole path (Windows)
};

// Nothing when `folder` is a folder that can be opened; otherwise why not: `created`, the OS
// reason CreateFolder gave, when there is one, else the reason the open gave.
std::error_code UsableFolder(const NativeString& folder, const std::error_code& created);

// Makes the folders of one name below `outputFolder`, as a fresh OutputTree's Enter does.
EntryFolders MakeEntryFolders(const NativeString& outputFolder, std::u16string_view name);

}  // namespace orvane
