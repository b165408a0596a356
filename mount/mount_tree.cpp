// The mounted folder tree: built once from the file table by unpack's own rules, then never
// changed.
#include "mount_tree.h"

#include <algorithm>
#include <climits>
#include <map>

#include "output_path.h"

namespace orvane::mount {

namespace {

// Longer components make unpack's mkdir or open fail (ENAMETOOLONG).
bool FitsSystem(const std::string& component) { return component.size() <= NAME_MAX; }

// Judges only the last component of a path; folder components pass through EnterFolder, which
// checks nothing but their length.
bool CanBeFileName(const std::string& component) {
    return !component.empty() && component != "." && FitsSystem(component);
}

// The tree while it grows: each folder's children by name.
class TreeBuilder {
public:
    // The root must be the first node, since its index has to equal MountTree::kRoot; its parent
    // stays 0, so it is its own parent.
    explicit TreeBuilder(UnixTime folderTime) : m_folderTime(folderTime) {
        MountNode root;
        root.folder = true;
        root.time = folderTime;
        m_nodes.push_back(std::move(root));
        m_children.emplace_back();
    }

    // Walks down from the root, making folders as it goes. An entry dropped partway leaves the
    // folders already made in the tree.
    void Add(const TreeEntry& entry) {
        const std::optional<NativeString> relative = RelativeOutputPath(entry.rawName);
        if (!relative) {
            return;
        }
        const OutputPathSteps steps = SplitOutputPath(*relative);
        NodeIndex folder = MountTree::kRoot;
        for (const std::string& component : steps.folders) {
            const std::optional<NodeIndex> next = EnterFolder(folder, component);
            if (!next) {
                return;
            }
            folder = *next;
        }
        if (!CanBeFileName(steps.file)) {
            return;
        }
        const auto found = m_children[folder].find(steps.file);
        if (found == m_children[folder].end()) {
            // When a folder already has this name, neither branch runs and the entry is dropped.
            NewNode(folder, steps.file, false, entry);
        } else if (!m_nodes[found->second].folder) {
            m_nodes[found->second].data = entry.data;  // a repeated name: the last entry wins
            m_nodes[found->second].time = entry.time;
        }
    }

    // Call once, after the last Add: it moves the nodes out. The name order it copies is what the
    // binary search in MountTree::Child relies on.
    std::vector<MountNode> Finish() {
        for (NodeIndex index = 0; index < m_nodes.size(); ++index) {
            for (const auto& [name, child] : m_children[index]) {
                m_nodes[index].children.push_back(child);  // std::map keeps them sorted
                m_nodes[index].subfolders += m_nodes[child].folder ? 1 : 0;
            }
        }
        return std::move(m_nodes);
    }

private:
    // The folder `component` inside `folder`, made when missing; nothing when a file stands there.
    std::optional<NodeIndex> EnterFolder(NodeIndex folder, const std::string& component) {
        if (!FitsSystem(component)) {
            return std::nullopt;
        }
        const auto found = m_children[folder].find(component);
        if (found != m_children[folder].end()) {
            return m_nodes[found->second].folder ? std::optional(found->second) : std::nullopt;
        }
        // A folder made on the way takes the common folder time, not that of the entry that needed
        // it.
        return NewNode(folder, component, true, {.rawName = {}, .data = {}, .time = m_folderTime});
    }

    // Appends to both vectors together, so that one index fits both. Nodes refer to each other by
    // index because growth may move them; a reference into m_nodes does not survive this call.
    NodeIndex NewNode(NodeIndex parent, const std::string& name, bool folder,
                      const TreeEntry& entry) {
        const auto index = static_cast<NodeIndex>(m_nodes.size());
        MountNode node;
        node.name = name;
        node.parent = parent;
        node.folder = folder;
        node.data = entry.data;
        node.time = entry.time;
        m_nodes.push_back(std::move(node));
        m_children.emplace_back();
        m_children[parent].emplace(name, index);
        return index;
    }

    UnixTime m_folderTime;
    std::vector<MountNode> m_nodes;
    // Runs parallel to m_nodes: element i holds the children of node i, and stays empty for a
    // file.
    std::vector<std::map<std::string, NodeIndex, std::less<>>> m_children;
};

}  // namespace

// The totals are taken from the finished nodes, not from the entries, so a replaced or dropped
// entry does not count: "a" with 10 bytes and then "a" with 4 adds 4 to the sum, and damage in the
// first "a" no longer matters.
MountTree MountTree::Build(const std::vector<TreeEntry>& entries, UnixTime folderTime) {
    TreeBuilder builder(folderTime);
    for (const TreeEntry& entry : entries) {
        builder.Add(entry);
    }
    MountTree tree;
    tree.m_nodes = builder.Finish();
    for (const MountNode& node : tree.m_nodes) {
        tree.m_allFilesSound = tree.m_allFilesSound && (node.folder || node.data.Sound());
        tree.m_fileBytes += static_cast<std::uint64_t>(node.data.size);
    }
    return tree;
}

// The index must be a valid one, as it is not checked. A file has no children, so looking inside
// it finds nothing.
std::optional<NodeIndex> MountTree::Child(NodeIndex folder, std::string_view name) const {
    const std::vector<NodeIndex>& children = m_nodes[folder].children;
    const auto found = std::lower_bound(
        children.begin(), children.end(), name,
        [this](NodeIndex child, std::string_view wanted) { return m_nodes[child].name < wanted; });
    // The search stops at the first name not below the wanted one, which may be another: with
    // children "a" and "c", looking for "b" lands on "c".
    if (found == children.end() || m_nodes[*found].name != name) {
        return std::nullopt;
    }
    return *found;
}

}  // namespace orvane::mount
