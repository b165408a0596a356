// Finding the files `orvane pack` stores: each path given, folders walked, names judged, in the
// order the archive keeps them.
#include "pack_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "entry_selection.h"
#include "hv3_writer.h"
#include "libarchive_on_demand.h"
#include "messages.h"
#include "pack_archive_source.h"
#include "pack_names.h"
#include "entry_name.h"

namespace orvane::pack {

namespace {

namespace fs = std::filesystem;

// Gathers what SelectFiles returns. AddPath sends an argument to AddArchive, WalkFolder or
// AddFile, and these append to the caller's PackSelection, which must outlive the Selector because
// it is held by reference. Regular files found on disk end in AddFile; archive members go to
// m_archiveFiles, which the caller fetches through ArchiveFiles once the paths are added.
class Selector {
public:
    Selector(const fs::path& archive, PackSelection& selection, const std::vector<std::u16string>& excludes)
        : m_selection(selection), m_excludes({}, excludes) {
        // stat follows links, so an output path that is itself a link is identified by the file it
        // points at. When nothing is there yet, m_archiveExists stays false and the device and
        // inode below carry no meaning.
        struct stat info {};
        m_archiveExists = stat(archive.c_str(), &info) == 0;
        m_archiveDevice = info.st_dev;
        m_archiveInode = info.st_ino;
    }

    // An argument "@x.tar" is the archive x.tar, while a lone "@" is an ordinary path. A file
    // really named "@x.tar" can be given as "./@x.tar". Because stat is used here, a link to a
    // folder given by name is walked, unlike one met inside a folder.
    void AddPath(const std::string& argument) {
        if (argument.size() > 1 && argument.front() == '@') {
            AddArchive(argument.substr(1));
            return;
        }
        struct stat info {};
        if (stat(argument.c_str(), &info) != 0) {
            Problem(argument, std::strerror(errno));
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            WalkFolder(argument, {});
            return;
        }
        // A file given by name is stored under its own name, wherever it lies.
        const fs::path path(argument);
        const ComponentText component = StoredComponent(path.filename().native());
        if (component.problem) {
            Problem(argument, *component.problem);
            return;
        }
        // Exclusion is tested before AddFile, which does not test it, so an excluded file raises
        // no complaint about its type, name or size.
        if (Excluded({component.text})) {
            return;
        }
        AddFile(path, {component.text}, info);
    }

    // The members of another archive, in its order, after every plain file.
    std::vector<PackFile>& ArchiveFiles() { return m_archiveFiles; }

private:
    // Lists the members, turns their '/' names into stored names and sorts them by kind. A bad
    // member becomes a problem of its own and the loop goes on; a failure to load the library or
    // list the archive is one problem for the whole archive.
    void AddArchive(const std::string& archive) {
        std::vector<ArchiveMember> members;
        std::optional<std::string> problem = platform::LoadLibarchive();
        if (!problem) {
            // m_held is handed to every listing, so the memory budget is shared by the archives
            // rather than renewed for each.
            problem = ListArchiveMembers(archive, members, m_held);
        }
        if (problem) {
            Problem(archive, Fill(_("cannot read it as an archive ({reason})"), {{"reason", *problem}}));
            return;
        }
        std::vector<std::pair<std::u16string, std::string>> folders;  // stored name, shown path
        std::vector<std::u16string> fileNames;
        for (const ArchiveMember& member : members) {
            const std::string shown = archive + "/" + member.name;
            std::vector<std::u16string> components;
            bool usable = true;
            const std::string_view whole = member.name;
            // For "a//b" the parts are [0,1) "a", [2,2) empty and [3,4) "b"; start then becomes 5,
            // past the size of 4, and the loop ends. The min turns npos into the end of the name,
            // so the last part needs no case of its own. A part ".." is kept, and
            // StoredNameProblem later refuses it for ending in a dot.
            for (std::size_t start = 0, end = 0; start <= whole.size(); start = end + 1) {
                end = std::min(whole.find('/', start), whole.size());
                const std::string_view part = whole.substr(start, end - start);
                if (part.empty() || part == ".") {
                    continue;  // "./a", "a//b" and a leading '/' name the same file as "a", "a/b"
                }
                const ComponentText component = StoredComponent(part);
                if (component.problem) {
                    Problem(shown, *component.problem);
                    usable = false;
                    break;
                }
                components.push_back(component.text);
            }
            // A name such as "./" leaves no components: it stands for the archive's root, which
            // has no stored name.
            if (!usable || components.empty() || Excluded(components)) {
                continue;
            }
            const std::u16string name = JoinStoredName(components);
            switch (member.kind) {
            case MemberKind::Folder:
                folders.emplace_back(name, shown);
                break;
            case MemberKind::Link:
                LeaveOut(shown, _("a link inside the archive, which is not followed"));
                break;
            case MemberKind::Special:
                Problem(shown, _("not a regular file (a pipe, a socket or a device)"));
                break;
            case MemberKind::File:
                if (const auto problem = StoredNameProblem(name)) {
                    Problem(shown, *problem);
                } else if (member.size > static_cast<std::uint64_t>(writer::kMaxArchiveLength)) {
                    Problem(shown, _("larger than 2147483647 bytes, the most an archive entry can hold"));
                } else {
                    m_archiveFiles.push_back({archive, name, member.size, member.mtimeSeconds, member.mtimeNanoseconds,
                                              true, member.ordinal, member.held});
                    // Only accepted files are noted, so a folder whose files were all excluded or
                    // refused counts as holding none in the check below.
                    fileNames.push_back(name);
                }
                break;
            }
        }
        // A folder under which no file lies cannot be stored, as for a folder on disk.
        std::sort(fileNames.begin(), fileNames.end());
        for (const auto& [folder, shown] : folders) {
            // The trailing separator keeps folder "a" from being matched by a file "ab". With
            // files "a-b" and "a\c", the search for "a\" lands on "a\c", so "a" holds a file.
            // Names with the prefix sort together from that position on, so looking at one name is
            // enough.
            const std::u16string prefix = folder + u'\\';
            const auto after = std::lower_bound(fileNames.begin(), fileNames.end(), prefix);
            if (after == fileNames.end() || !after->starts_with(prefix)) {
                m_selection.emptyFolders.push_back(shown);
            }
        }
    }

    // An entry here stops the packing, whereas one made through LeaveOut is reported and the rest
    // is still packed. Choosing between the two decides whether an archive is made at all.
    void Problem(const fs::path& path, std::string reason) {
        m_selection.problems.push_back({path.native(), std::move(reason)});
    }

    void LeaveOut(const fs::path& path, std::string reason) {
        m_selection.leftOut.push_back({path.native(), std::move(reason)});
    }

    bool Excluded(const std::vector<std::u16string>& name) {
        return !m_excludes.Takes(JoinStoredName(name));
    }

    // The folder's entries, sorted later with the rest; sub-folders are walked in turn.
    void WalkFolder(const fs::path& root, std::vector<std::u16string> prefix) {
        // An explicit stack in place of recursion, so deep trees do not use up the call stack.
        // Each folder travels with its stored components, empty for the root: given "src", the
        // file src/lib/a.c is reached through {"src/lib", {"lib"}} and stored as "lib\a.c".
        std::vector<std::pair<fs::path, std::vector<std::u16string>>> pending{{root, prefix}};
        while (!pending.empty()) {
            // Moved out before the pop, because AddEntry pushes onto pending during the loop below
            // and a reference into the vector could dangle.
            auto [folder, components] = std::move(pending.back());
            pending.pop_back();
            std::error_code error;
            fs::directory_iterator it(folder, error);
            if (error) {
                LeaveOut(folder, error.message());
                continue;
            }
            bool empty = true;
            // On failure increment sets error and turns the iterator into the end one, so the loop
            // stops and the check after it tells a failed read from a finished one.
            for (; it != fs::directory_iterator(); it.increment(error)) {
                // Cleared before the entry is judged, so a folder whose entries are all excluded
                // or refused is not reported as empty.
                empty = false;
                const fs::path path = it->path();
                const ComponentText component = StoredComponent(path.filename().native());
                if (component.problem) {
                    Problem(path, *component.problem);
                    continue;
                }
                std::vector<std::u16string> name = components;
                name.push_back(component.text);
                // An excluded folder is not pushed, so its contents are not even read.
                if (Excluded(name)) {
                    continue;
                }
                AddEntry(path, std::move(name), pending);
            }
            if (error) {
                // Unlike a folder that cannot be opened, this one has already given some of its
                // entries, so it is a problem and not merely left out.
                Problem(folder, error.message());
            }
            if (empty) {
                m_selection.emptyFolders.push_back(folder.native());
            }
        }
    }

    template <typename Pending>
    void AddEntry(const fs::path& path, std::vector<std::u16string> name, Pending& pending) {
        // link describes the entry itself and info what it leads to. Both are needed to tell a
        // link to a file, which is stored, from a link to a folder, which is refused. Zeroed, link
        // does not pass for a symbolic link when lstat fails, and errno then gives the reason.
        struct stat link {};
        struct stat info {};
        bool found = lstat(path.c_str(), &link) == 0;
        if (found) {
            info = link;  // for anything but a link, what lstat found is what stat would
            found = !S_ISLNK(link.st_mode) || stat(path.c_str(), &info) == 0;
        }
        if (!found) {
            LeaveOut(path, S_ISLNK(link.st_mode) ? _("a symbolic link that points nowhere") : std::strerror(errno));
        } else if (S_ISDIR(info.st_mode) && S_ISLNK(link.st_mode)) {
            // Not following these also keeps the walk finite: a link to a parent folder would
            // otherwise lead back into itself again and again.
            Problem(path, _("a symbolic link to a folder, which is not followed"));
        } else if (S_ISDIR(info.st_mode)) {
            pending.push_back({path, std::move(name)});
        } else if (const int error = ReadError(path, info); error != 0) {
            LeaveOut(path, std::strerror(error));
        } else {
            AddFile(path, std::move(name), info);
        }
    }

    // Why a regular file found in a folder cannot be read (errno), or 0: opened once to learn it,
    // without waiting (O_NONBLOCK) should it turn into something else meanwhile.
    static int ReadError(const fs::path& path, const struct stat& info) {
        if (!S_ISREG(info.st_mode)) {
            return 0;  // AddFile names what is not a file
        }
        // O_NOCTTY keeps a terminal that has taken the file's place from becoming the controlling
        // one.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            return errno;
        }
        ::close(fd);
        return 0;
    }

    // The last checks for files on disk, named or found in a folder. The caller must already have
    // applied the exclusions and filled info with stat, not lstat, for a link, since the type,
    // size and time are taken from it.
    void AddFile(const fs::path& path, std::vector<std::u16string> components, const struct stat& info) {
        if (!S_ISREG(info.st_mode)) {
            Problem(path, _("not a regular file (a pipe, a socket or a device)"));
            return;
        }
        // Inode numbers are unique only within a device, so both must match. Comparing them
        // instead of paths also catches the output through a hard link or a symbolic one. Coming
        // before the name and size checks, this lets an old archive that could not itself be
        // stored pass without a problem.
        if (m_archiveExists && info.st_dev == m_archiveDevice && info.st_ino == m_archiveInode) {
            return;  // the archive being replaced never goes into itself
        }
        const std::u16string name = JoinStoredName(components);
        if (const auto problem = StoredNameProblem(name)) {
            Problem(path, *problem);
            return;
        }
        if (static_cast<std::uint64_t>(info.st_size) > static_cast<std::uint64_t>(writer::kMaxArchiveLength)) {
            Problem(path, _("larger than 2147483647 bytes, the most an archive entry can hold"));
            return;
        }
        // The values follow PackFile's declaration order, so a field added or moved there must be
        // matched here and in AddArchive.
        m_selection.files.push_back({path, name, static_cast<std::uint64_t>(info.st_size), info.st_mtim.tv_sec,
                                     static_cast<std::uint32_t>(info.st_mtim.tv_nsec), false, 0, nullptr});
    }

    PackSelection& m_selection;
    // Kept apart from m_selection.files because SelectFiles sorts those by name, which would lose
    // the archives' own order.
    std::vector<PackFile> m_archiveFiles;
    HeldBytesStore m_held{kHeldBytesBudget};  // what all `@ARCHIVE`s may keep in memory
    EntrySelection m_excludes;
    bool m_archiveExists = false;
    dev_t m_archiveDevice = 0;
    ino_t m_archiveInode = 0;
};

// Where a file comes from, as the user would find it: its path, or ARCHIVE/NAME for a member.
std::string ShownSource(const PackFile& file) {
    if (!file.fromArchive) {
        return file.source.native();
    }
    // The name is the stored one, so member "./a//b" of x.tar is shown as "x.tar/a/b".
    std::u16string name = file.name;
    std::replace(name.begin(), name.end(), u'\\', u'/');
    return file.source.native() + "/" + NameToUtf8(name);
}

// In name order, a name equal to the one before it, or one that needs a folder where the one
// before it is a file ("a" then "a\b"), could not both come back out.
void FindClashes(PackSelection& selection) {
    // Pointers are sorted so that selection.files keeps its order. They stay valid because only
    // problems grows here.
    std::vector<const PackFile*> files;
    for (const PackFile& file : selection.files) {
        files.push_back(&file);
    }
    // Stable, so of two equal names the one later in selection.files is reported, with the earlier
    // as {other}.
    std::stable_sort(files.begin(), files.end(),
                     [](const PackFile* a, const PackFile* b) { return StoredNameLess(a->name, b->name); });
    // Looking at neighbours is enough because StoredNameLess ranks the separator lowest: "a",
    // "a\b", "a-b" sort in that order, while plain order would put "a-b" between the file and the
    // name that needs it as a folder. With "a", "a\b" and "a\c" only "a\b" is reported, which
    // already stops the packing.
    for (std::size_t i = 1; i < files.size(); ++i) {
        const std::u16string& before = files[i - 1]->name;
        const std::u16string& name = files[i]->name;
        if (name == before) {
            selection.problems.push_back({ShownSource(*files[i]),
                                          Fill(_("stored under the same name as {other}"),
                                               {{"other", ShownSource(*files[i - 1])}})});
        } else if (name.size() > before.size() && name.compare(0, before.size(), before) == 0 &&
                   name[before.size()] == u'\\') {
            selection.problems.push_back({ShownSource(*files[i]),
                                          Fill(_("needs a folder where {other} is stored as a file"),
                                               {{"other", ShownSource(*files[i - 1])}})});
        }
    }
}

}  // namespace

PackSelection SelectFiles(const std::vector<std::string>& paths, const fs::path& archive,
                          const std::vector<std::u16string>& excludes) {
    PackSelection selection;
    Selector selector(archive, selection, excludes);
    for (const std::string& path : paths) {
        selector.AddPath(path);
    }
    // Only files from disk are in the list at this point; the members must be appended after the
    // sort to keep their archive order.
    std::sort(selection.files.begin(), selection.files.end(),
              [](const PackFile& a, const PackFile& b) { return StoredNameLess(a.name, b.name); });
    selection.files.insert(selection.files.end(), selector.ArchiveFiles().begin(), selector.ArchiveFiles().end());
    // Runs on the joined list, so it also finds clashes between a disk file and a member, or
    // between two archives.
    FindClashes(selection);
    // Told in the order of their paths, whatever order the folders were read in.
    std::sort(selection.leftOut.begin(), selection.leftOut.end(),
              [](const PackProblem& a, const PackProblem& b) { return a.path < b.path; });
    return selection;
}

}  // namespace orvane::pack
