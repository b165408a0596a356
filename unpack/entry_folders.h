// The sub-folders an entry's name asks for, made inside the output folder and never through a link.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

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

// Makes each folder that `name` (a safe name, see JudgeEntryName) passes through, one level at a
// time below `outputFolder`, and checks each right after making it, before going one level
// deeper: so nothing is ever made through a link. A race with another local process that swaps
// a folder for a link between this check and the file's open remains. `outputFolder` itself is
// trusted and may be a link.
EntryFolders MakeEntryFolders(const NativeString& outputFolder, std::u16string_view name);

}  // namespace orvane
