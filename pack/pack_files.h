// Finding the files `orvane pack` stores: each path given, folders walked, names judged, in the
// order the archive keeps them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "held_member.h"

namespace orvane::pack {

struct PackFile {
    std::filesystem::path source;  // where the bytes are read: the file, or the archive it is in
    std::u16string name;           // the stored name, components joined with '\'
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;  // the modification time, since 1970 (UTC)
    std::uint32_t mtimeNanoseconds = 0;
    // A member of the archive `source` (`@ARCHIVE`), the `member`-th of its headers.
    bool fromArchive = false;
    std::uint64_t member = 0;
    // Its bytes, when they were kept from the read that listed the archive's members.
    std::shared_ptr<const HeldMember> held;
};

// A file that cannot be stored, named as the user would find it, with the reason.
struct PackProblem {
    std::string path;
    std::string reason;
};

struct PackSelection {
    // Sorted by stored name, then each `@ARCHIVE`'s members in the order the archive holds them,
    // so that each archive is read once, start to end.
    std::vector<PackFile> files;
    std::vector<PackProblem> problems;    // nothing is packed while there is one
    // Found in a folder but unreadable, or a symbolic link that points nowhere: named, left out,
    // and the rest is packed (as tar goes on past what it cannot read).
    std::vector<PackProblem> leftOut;
    std::vector<std::string> emptyFolders;  // not stored: archives hold files only
};

// A folder's contents are stored relative to it, a file under its own name. Symbolic links to
// files are stored as the files they point at; anything else that is not a file or a folder is
// a problem, as is a name unpack would not write back, a file too large for the format, and two
// files that would share a name. `archive` (the output) is passed over if it lies in a folder.
// A path "@ARCHIVE" names another archive (any format libarchive reads): its regular files are
// stored under their names in it, by the same rules; a link in it is named and left out, a
// device or pipe is a problem, a folder that holds no file is named as an empty folder. Its
// files' bytes are held in memory from the one read that lists them (`PackFile::held`), up to
// kHeldBytesBudget for all archives together.
// A file or folder whose stored name matches one of `excludes` (unpack -x's patterns, '\' and
// '/' alike) is passed over without a word, a folder with all it holds.
PackSelection SelectFiles(const std::vector<std::string>& paths, const std::filesystem::path& archive,
                          const std::vector<std::u16string>& excludes = {});

}  // namespace orvane::pack
