// Another archive as a source of `orvane pack` (`@ARCHIVE`): its members listed in one read,
// which keeps the first members' data in memory up to a budget; the data of the members past it
// read again in the same order. Through libarchive, never to disk.
#include "pack_archive_source.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <algorithm>

#include "crc32.h"
#include "hv3_writer.h"
#include "messages.h"

namespace orvane::pack {

namespace {

// 64 KiB blocks from the file: libarchive's buffer stays in the processor's cache while the
// bytes are copied out of it. 1 MiB blocks, a buffer faulted in anew at each opening, took a
// third more CPU time for 2000 members of 4 KiB.
constexpr std::size_t kReadBlock = 64 * 1024;

// The formats people keep files in; not libarchive's "all", whose mtree and raw readers take
// any text file for an archive. `ok` is false when the file cannot be opened.
struct archive* OpenReader(const std::filesystem::path& path, bool& ok) {
    struct archive* reader = archive_read_new();
    archive_read_support_filter_all(reader);
    for (int (*support)(struct archive*) :
         {archive_read_support_format_zip, archive_read_support_format_tar, archive_read_support_format_gnutar,
          archive_read_support_format_7zip, archive_read_support_format_cpio, archive_read_support_format_iso9660,
          archive_read_support_format_rar, archive_read_support_format_rar5, archive_read_support_format_cab,
          archive_read_support_format_lha, archive_read_support_format_xar, archive_read_support_format_ar}) {
        support(reader);
    }
    ok = archive_read_open_filename(reader, path.c_str(), kReadBlock) == ARCHIVE_OK;
    return reader;
}

std::string Words(struct archive* reader) {
    const char* text = archive_error_string(reader);
    return text != nullptr ? text : _("not an archive libarchive reads");
}

MemberKind KindOf(struct archive_entry* entry) {
    if (archive_entry_hardlink(entry) != nullptr) {
        return MemberKind::Link;
    }
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        return MemberKind::File;
    case AE_IFDIR:
        return MemberKind::Folder;
    case AE_IFLNK:
        return MemberKind::Link;
    default:
        return MemberKind::Special;
    }
}

// The current member's data whole into `held`, exactly its size; false when a read fails or the
// data ends early or goes on.
bool ReadWhole(struct archive* reader, HeldMember& held) {
    std::size_t got = 0;
    while (got < held.size) {
        const la_ssize_t count = archive_read_data(reader, held.bytes + got, held.size - got);
        if (count <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(count);
    }
    unsigned char extra = 0;
    if (archive_read_data(reader, &extra, 1) != 0) {
        return false;
    }
    held.crc = held.size > 0 ? platform::Crc32Update(0, held.bytes, held.size) : 0;
    return true;
}

// One read of the archive's headers, keeping files' bytes in `store` while it has room (none
// without one). `dataFailed` is set, and the listing ends, when a file's bytes cannot be read
// whole.
std::optional<std::string> ListOnce(const std::filesystem::path& path, std::vector<ArchiveMember>& members,
                                    HeldBytesStore* store, bool& dataFailed) {
    bool opened = false;
    struct archive* reader = OpenReader(path, opened);
    struct archive_entry* entry = nullptr;
    std::optional<std::string> problem;
    bool keeping = store != nullptr;
    for (std::uint64_t ordinal = 0; opened; ++ordinal) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        if (status < ARCHIVE_WARN) {
            problem = Words(reader);
            break;
        }
        ArchiveMember member;
        member.ordinal = ordinal;
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* name = utf8 != nullptr ? utf8 : archive_entry_pathname(entry);
        member.name = name != nullptr ? name : "";
        member.kind = KindOf(entry);
        member.size = archive_entry_size_is_set(entry) ? static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(entry))) : 0;
        member.mtimeSeconds = archive_entry_mtime(entry);
        member.mtimeNanoseconds = static_cast<std::uint32_t>(archive_entry_mtime_nsec(entry));
        if (keeping && member.kind == MemberKind::File) {
            std::optional<HeldMember> held;
            if (archive_entry_size_is_set(entry) && member.size <= static_cast<std::uint64_t>(writer::kMaxArchiveLength)) {
                held = store->Take(static_cast<std::size_t>(member.size));
            }
            keeping = held.has_value();
            if (keeping) {
                if (!ReadWhole(reader, *held)) {
                    dataFailed = true;
                    problem = Words(reader);
                    break;
                }
                member.held = std::make_shared<const HeldMember>(std::move(*held));
            }
        }
        members.push_back(std::move(member));
    }
    if (!opened) {
        problem = Words(reader);
    }
    archive_read_free(reader);
    return problem;
}

}  // namespace

std::optional<std::string> ListArchiveMembers(const std::filesystem::path& path, std::vector<ArchiveMember>& members,
                                              HeldBytesStore& store) {
    bool dataFailed = false;
    std::optional<std::string> problem = ListOnce(path, members, &store, dataFailed);
    // A pipe gives its bytes once: what was not held cannot be read again (a second opening
    // would wait for a writer that never comes).
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
        const bool allHeld = std::all_of(members.begin(), members.end(), [](const ArchiveMember& member) {
            return member.kind != MemberKind::File || member.held;
        });
        if (!problem && !allHeld) {
            problem = Fill(_("it can be read only once, as it is not a regular file, and its files pass the {size} MiB held in memory"),
                           {{"size", std::to_string(kHeldBytesBudget >> 20)}});
        }
        return problem;
    }
    if (dataFailed) {
        // Damaged data: this archive is listed again without keeping any, and nothing more is
        // kept, as the budget's room is lost with the bytes read for nothing.
        members.clear();
        store.Close();
        problem = ListOnce(path, members, nullptr, dataFailed);
    }
    return problem;
}

ArchiveMemberReader::ArchiveMemberReader(std::function<void(std::size_t)> onRead, const StopFlag* stop)
    : m_tally(std::move(onRead)), m_stop(stop) {}

ArchiveMemberReader::~ArchiveMemberReader() {
    Close();
}

void ArchiveMemberReader::Close() {
    if (m_reader != nullptr) {
        archive_read_free(m_reader);
        m_reader = nullptr;
    }
}

bool ArchiveMemberReader::Open(const std::filesystem::path& path) {
    Close();
    m_path = path;
    m_next = 0;
    m_reason.clear();
    bool opened = false;
    m_reader = OpenReader(path, opened);
    if (!opened) {
        m_reason = Words(m_reader);
    }
    return opened;
}

bool ArchiveMemberReader::Start(std::uint64_t ordinal) {
    m_tally.Restart();
    if (!m_reason.empty()) {
        return false;  // the archive could not be opened
    }
    struct archive_entry* entry = nullptr;
    while (m_next <= ordinal) {
        const int status = archive_read_next_header(m_reader, &entry);
        if (status == ARCHIVE_EOF || status < ARCHIVE_WARN) {
            m_reason = status == ARCHIVE_EOF ? _("the archive ended before this member: it changed while it was packed")
                                             : Words(m_reader);
            return false;
        }
        ++m_next;
    }
    return true;
}

std::size_t ArchiveMemberReader::Read(unsigned char* buffer, std::size_t capacity) {
    if (m_reader == nullptr || !m_reason.empty() || StopRequested(m_stop)) {
        return 0;
    }
    const la_ssize_t got = archive_read_data(m_reader, buffer, capacity);
    if (got < 0) {
        m_reason = Words(m_reader);
        return 0;
    }
    return m_tally.Take(buffer, static_cast<std::size_t>(got));
}

}  // namespace orvane::pack
