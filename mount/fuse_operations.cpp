// The archive as a read-only FUSE file system: the low-level operations over a MountedArchive.
#include "fuse_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>


namespace orvane::mount {

namespace {

// Nothing changes while mounted, so the kernel may keep every name and attribute for good.
constexpr double kForever = 365.0 * 24 * 60 * 60;
constexpr blksize_t kBlockSize = 4096;

const FilesystemContext& Context(fuse_req_t request) {
    return *static_cast<const FilesystemContext*>(fuse_req_userdata(request));
}

// Opening a file costs a round trip to this process, and two with its release: for many small
// files that is most of the time spent. The kernel can do without them (answering ENOSYS once
// turns them off) when no file needs the page cache off.
void Init(void* userdata, fuse_conn_info* connection) {
    auto& context = *static_cast<FilesystemContext*>(userdata);
    // Replies to reads may come straight from the archive's page cache (see ReplyFromArchive).
    if ((connection->capable & FUSE_CAP_SPLICE_WRITE) != 0) {
        connection->want |= FUSE_CAP_SPLICE_WRITE;
    }
    if (context.archive.Tree().AllFilesSound() &&
        (connection->capable & FUSE_CAP_NO_OPEN_SUPPORT) != 0) {
        connection->want |= FUSE_CAP_NO_OPEN_SUPPORT;
        context.opensInKernel = true;
    }
}

// FUSE numbers the root 1; the tree numbers it 0.
fuse_ino_t InodeOf(NodeIndex node) { return fuse_ino_t{node} + FUSE_ROOT_ID; }

std::optional<NodeIndex> NodeOf(const FilesystemContext& context, fuse_ino_t inode) {
    if (inode < FUSE_ROOT_ID || inode - FUSE_ROOT_ID >= context.archive.Tree().NodeCount()) {
        return std::nullopt;
    }
    return static_cast<NodeIndex>(inode - FUSE_ROOT_ID);
}

struct stat Attributes(const FilesystemContext& context, NodeIndex index) {
    const MountNode& node = context.archive.Tree().Node(index);
    struct stat status {};
    status.st_ino = InodeOf(index);
    status.st_uid = context.owner;
    status.st_gid = context.group;
    status.st_blksize = kBlockSize;
    if (node.folder) {
        status.st_mode = S_IFDIR | 0555;
        status.st_nlink = 2 + static_cast<nlink_t>(node.subfolders);
    } else {
        status.st_mode = S_IFREG | 0444;
        status.st_nlink = 1;
        status.st_size = node.data.size;
        status.st_blocks = (node.data.size + 511) / 512;
    }
    const timespec time{static_cast<time_t>(node.time.seconds),
                        static_cast<long>(node.time.nanoseconds)};
    status.st_atim = time;
    status.st_mtim = time;
    status.st_ctim = time;
    return status;
}

fuse_entry_param EntryOf(const FilesystemContext& context, NodeIndex index) {
    fuse_entry_param entry{};
    entry.ino = InodeOf(index);
    entry.generation = 1;
    entry.attr = Attributes(context, index);
    entry.attr_timeout = kForever;
    entry.entry_timeout = kForever;
    return entry;
}

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
    const FilesystemContext& context = Context(request);
    const std::optional<NodeIndex> folder = NodeOf(context, parent);
    if (!folder || !context.archive.Tree().Node(*folder).folder) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    if (const std::optional<NodeIndex> child = context.archive.Tree().Child(*folder, name)) {
        const fuse_entry_param entry = EntryOf(context, *child);
        fuse_reply_entry(request, &entry);
        return;
    }
    fuse_entry_param missing{};  // inode 0: the kernel remembers that the name is absent
    missing.entry_timeout = kForever;
    fuse_reply_entry(request, &missing);
}

// Nodes live as long as the mount, so the kernel's reference counts need no bookkeeping.
void Forget(fuse_req_t request, fuse_ino_t, std::uint64_t) { fuse_reply_none(request); }

void ForgetMany(fuse_req_t request, std::size_t, fuse_forget_data*) { fuse_reply_none(request); }

void GetAttributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
    const FilesystemContext& context = Context(request);
    const std::optional<NodeIndex> node = NodeOf(context, inode);
    if (!node) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    const struct stat status = Attributes(context, *node);
    fuse_reply_attr(request, &status, kForever);
}

void OpenFolder(fuse_req_t request, fuse_ino_t inode, fuse_file_info* info) {
    const FilesystemContext& context = Context(request);
    const std::optional<NodeIndex> node = NodeOf(context, inode);
    if (!node || !context.archive.Tree().Node(*node).folder) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    info->cache_readdir = 1;
    info->keep_cache = 1;
    fuse_reply_open(request, info);
}

// One listing for readdir and readdirplus: ".", "..", then the children in name order; an
// entry's offset is its place in that list plus one.
void ListFolder(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset, bool plus) {
    const FilesystemContext& context = Context(request);
    const std::optional<NodeIndex> index = NodeOf(context, inode);
    if (!index || !context.archive.Tree().Node(*index).folder) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    const MountNode& folder = context.archive.Tree().Node(*index);
    const std::size_t count = folder.children.size() + 2;
    std::vector<char> buffer(size);
    std::size_t used = 0;
    for (auto position = static_cast<std::size_t>(std::max<off_t>(offset, 0)); position < count;
         ++position) {
        const NodeIndex node = position == 0   ? *index
                               : position == 1 ? folder.parent
                                               : folder.children[position - 2];
        const char* name = position == 0   ? "."
                           : position == 1 ? ".."
                                           : context.archive.Tree().Node(node).name.c_str();
        const auto next = static_cast<off_t>(position + 1);
        std::size_t needed = 0;
        if (plus) {
            fuse_entry_param entry = EntryOf(context, node);
            if (position < 2) {
                entry = {};  // the kernel knows these two already; they add no lookup
                entry.attr.st_ino = InodeOf(node);
                entry.attr.st_mode = S_IFDIR;
            }
            needed = fuse_add_direntry_plus(request, buffer.data() + used, size - used, name,
                                            &entry, next);
        } else {
            const struct stat status = Attributes(context, node);
            needed =
                fuse_add_direntry(request, buffer.data() + used, size - used, name, &status, next);
        }
        if (needed > size - used) {
            break;
        }
        used += needed;
    }
    fuse_reply_buf(request, buffer.data(), used);
}

void ReadFolder(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset,
                fuse_file_info*) {
    ListFolder(request, inode, size, offset, false);
}

void ReadFolderPlus(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset,
                    fuse_file_info*) {
    ListFolder(request, inode, size, offset, true);
}

void Open(fuse_req_t request, fuse_ino_t inode, fuse_file_info* info) {
    const FilesystemContext& context = Context(request);
    const std::optional<NodeIndex> node = NodeOf(context, inode);
    if (!node) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    const MountNode& file = context.archive.Tree().Node(*node);
    if (file.folder) {
        fuse_reply_err(request, EISDIR);
        return;
    }
    if ((info->flags & O_ACCMODE) != O_RDONLY) {
        fuse_reply_err(request, EROFS);
        return;
    }
    if (context.opensInKernel) {
        fuse_reply_err(request, ENOSYS);  // from now on the kernel opens with its page cache kept
        return;
    }
    if (!file.data.Sound() && file.data.size == 0) {
        fuse_reply_err(request, EIO);  // damaged, and no read could say so
        return;
    }
    // A damaged entry bypasses the page cache: the kernel takes a short reply from the cache
    // path as the file's end and would shrink the file in silence, while a direct read hands the
    // bytes that exist to the caller and the next read fails with EIO.
    info->direct_io = file.data.Sound() ? 0 : 1;
    info->keep_cache = file.data.Sound() ? 1 : 0;
    fuse_reply_open(request, info);
}

// A damaged entry's read: what the archive holds is copied here first, since the reply may be
// short of what was asked (the read bypasses the page cache, see Open).
void ReplyThroughBuffer(fuse_req_t request, const ArchiveFile& archive, std::int64_t position,
                        std::size_t wanted) {
    // One buffer per serving thread, as large as the largest request: the entry itself is never
    // held in memory.
    thread_local std::vector<char> buffer;
    if (buffer.size() < wanted) {
        buffer.resize(wanted);
    }
    const std::size_t got = archive.ReadAt(position, buffer.data(), wanted);
    if (got == 0) {
        fuse_reply_err(request, EIO);
        return;
    }
    fuse_reply_buf(request, buffer.data(), got);
}

// A sound entry's read: libfuse splices the bytes from the archive into the reply where the
// kernel allows it, one copy fewer than a read into a buffer, and copies them otherwise. A
// short reply would read as the file's end, so an archive that no longer holds every byte it
// held at mount time (it shrank since) fails the read instead.
void ReplyFromArchive(fuse_req_t request, const ArchiveFile& archive, std::int64_t position,
                      std::size_t wanted) {
    struct stat status {};
    if (fstat(archive.Descriptor(), &status) != 0 ||
        status.st_size < position + static_cast<std::int64_t>(wanted)) {
        fuse_reply_err(request, EIO);
        return;
    }
    fuse_bufvec source = FUSE_BUFVEC_INIT(wanted);
    source.buf[0].flags =
        static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK | FUSE_BUF_FD_RETRY);
    source.buf[0].fd = archive.Descriptor();
    source.buf[0].pos = position;
    fuse_reply_data(request, &source, FUSE_BUF_SPLICE_MOVE);
}

void Read(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset, fuse_file_info*) {
    const FilesystemContext& context = Context(request);
    const std::optional<NodeIndex> node = NodeOf(context, inode);
    if (!node) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    const EntryData& data = context.archive.Tree().Node(*node).data;
    if (offset < 0) {
        fuse_reply_err(request, EINVAL);
        return;
    }
    if (offset >= data.size) {
        fuse_reply_buf(request, nullptr, 0);
        return;
    }
    if (offset >= data.available) {
        fuse_reply_err(request, EIO);  // the archive does not hold this part of the entry
        return;
    }
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(size), data.available - offset));
    if (data.Sound()) {
        ReplyFromArchive(request, context.archive.Archive(), data.offset + offset, wanted);
    } else {
        ReplyThroughBuffer(request, context.archive.Archive(), data.offset + offset, wanted);
    }
}

void Release(fuse_req_t request, fuse_ino_t, fuse_file_info*) { fuse_reply_err(request, 0); }

void FileSystemStatistics(fuse_req_t request, fuse_ino_t) {
    const MountTree& tree = Context(request).archive.Tree();
    const std::uint64_t bytes = tree.FileBytes();
    struct statvfs statistics {};
    statistics.f_bsize = kBlockSize;
    statistics.f_frsize = kBlockSize;
    statistics.f_blocks = (bytes + kBlockSize - 1) / kBlockSize;
    statistics.f_files = tree.NodeCount();
    statistics.f_namemax = NAME_MAX;
    statistics.f_flag = ST_RDONLY;
    fuse_reply_statfs(request, &statistics);
}

// Replies with `value`, or its size when the caller asks for that (size 0), or ERANGE.
void ReplyAttributeBytes(fuse_req_t request, const std::string& value, std::size_t size) {
    if (size == 0) {
        fuse_reply_xattr(request, value.size());
    } else if (size < value.size()) {
        fuse_reply_err(request, ERANGE);
    } else {
        fuse_reply_buf(request, value.data(), value.size());
    }
}

void GetAttribute(fuse_req_t request, fuse_ino_t inode, const char* name, std::size_t size) {
    if (inode == FUSE_ROOT_ID) {
        for (const auto& [key, value] : Context(request).archive.RootAttributes()) {
            if (key == name) {
                ReplyAttributeBytes(request, value, size);
                return;
            }
        }
    }
    fuse_reply_err(request, ENODATA);
}

void ListAttributes(fuse_req_t request, fuse_ino_t inode, std::size_t size) {
    std::string names;
    if (inode == FUSE_ROOT_ID) {
        for (const auto& [key, value] : Context(request).archive.RootAttributes()) {
            names += key;
            names += '\0';
        }
    }
    ReplyAttributeBytes(request, names, size);
}

fuse_lowlevel_ops MakeOperations() {
    fuse_lowlevel_ops operations{};
    operations.init = Init;
    operations.lookup = Lookup;
    operations.forget = Forget;
    operations.forget_multi = ForgetMany;
    operations.getattr = GetAttributes;
    operations.opendir = OpenFolder;
    operations.readdir = ReadFolder;
    operations.readdirplus = ReadFolderPlus;
    operations.open = Open;
    operations.read = Read;
    operations.release = Release;
    operations.statfs = FileSystemStatistics;
    operations.getxattr = GetAttribute;
    operations.listxattr = ListAttributes;
    return operations;
}

}  // namespace

const fuse_lowlevel_ops& ArchiveOperations() {
    static const fuse_lowlevel_ops operations = MakeOperations();
    return operations;
}

}  // namespace orvane::mount
