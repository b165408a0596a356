// The mounted folder tree: built once from the file table by unpack's own rules, then never
// changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entry_data.h"
#include "file_time.h"

namespace orvane::mount {

using NodeIndex = std::uint32_t;

struct MountNode {
    std::string name;  // one path component, as unpack would name it on disk
    NodeIndex parent = 0;
    bool folder = false;
    std::vector<NodeIndex> children;  // folders only, sorted by name
    std::uint32_t subfolders = 0;     // how many of the children are folders
    EntryData data;                   // files only
    UnixTime time;
};

// One file-table entry as the tree takes it, in file-table order.
struct TreeEntry {
    std::u16string_view rawName;
    EntryData data;
    UnixTime time;
};

class MountTree {
public:
    static constexpr NodeIndex kRoot = 0;

    // Exactly the tree `orvane unpack` writes into a new output folder, taking the entries in
    // order: names unpack skips are left out; folders named by paths are made; a repeated name
    // keeps the last entry; an entry that needs a folder where a file already stands, or a file
    // where a folder stands, or a component longer than the system allows, is left out, as
    // unpack fails to write it. Folders take `folderTime`.
    static MountTree Build(const std::vector<TreeEntry>& entries, UnixTime folderTime);

    const MountNode& Node(NodeIndex index) const { return m_nodes[index]; }
    std::size_t NodeCount() const { return m_nodes.size(); }
    std::optional<NodeIndex> Child(NodeIndex folder, std::string_view name) const;
    // No file of the tree is damaged.
    bool AllFilesSound() const { return m_allFilesSound; }
    // The declared sizes of all files together.
    std::uint64_t FileBytes() const { return m_fileBytes; }

private:
    std::vector<MountNode> m_nodes;
    bool m_allFilesSound = true;
    std::uint64_t m_fileBytes = 0;
};

}  // namespace orvane::mount
