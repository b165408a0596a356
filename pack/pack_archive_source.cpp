// Another archive as a source of `orvane pack` (`@ARCHIVE`): its members listed in one read of
// their headers, then their data read in the same order, through libarchive, never to disk.
#include "pack_archive_source.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include "messages.h"

namespace orvane::pack {

namespace {

// 1 MiB blocks from the file, as bsdtar reads.
constexpr std::size_t kReadBlock = 1 << 20;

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

}  // namespace

std::optional<std::string> ListArchiveMembers(const std::filesystem::path& path, std::vector<ArchiveMember>& members) {
    bool opened = false;
    struct archive* reader = OpenReader(path, opened);
    struct archive_entry* entry = nullptr;
    std::optional<std::string> problem;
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
        members.push_back(std::move(member));
    }
    if (!opened) {
        problem = Words(reader);
    }
    archive_read_free(reader);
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
