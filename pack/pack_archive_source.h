// Another archive as a source of `orvane pack` (`@ARCHIVE`): its members listed in one read,
// which keeps the first members' data in memory up to a budget; the data of the members past it
// read again in the same order. Through libarchive, never to disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive_sink.h"
#include "held_member.h"
#include "read_tally.h"
#include "stop_flag.h"

struct archive;

namespace orvane::pack {

enum class MemberKind { File, Folder, Link, Special };

// One member as the archive's header tells it.
struct ArchiveMember {
    std::uint64_t ordinal = 0;  // its place among the archive's headers, from 0
    std::string name;           // as stored, in UTF-8 where the archive says so
    MemberKind kind = MemberKind::File;
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::uint32_t mtimeNanoseconds = 0;
    std::shared_ptr<const HeldMember> held;  // a file's bytes, when they were kept from the listing
};

// Every member of the archive at `path`, in its order; libarchive's words when it cannot be read
// (not an archive it knows, damage, a password). The files' bytes are kept (`held`) from the
// first member on, while `store` has room for them; the first file that does not fit ends the
// keeping. When a file's bytes cannot be read whole the archive is listed again keeping none,
// so that what the listing says never depends on the keeping, and the damage is found where
// the data is copied, as without it.
std::optional<std::string> ListArchiveMembers(const std::filesystem::path& path, std::vector<ArchiveMember>& members,
                                              HeldBytesStore& store);

// The members' data, in the order they were listed: Open, then for each member wanted, in
// increasing ordinal, Start and Read until it ends.
class ArchiveMemberReader final : public writer::EntrySource {
public:
    ArchiveMemberReader(std::function<void(std::size_t)> onRead, const StopFlag* stop);
    ~ArchiveMemberReader() override;
    ArchiveMemberReader(const ArchiveMemberReader&) = delete;
    ArchiveMemberReader& operator=(const ArchiveMemberReader&) = delete;

    // The archive read; false with Reason() when it cannot be opened.
    bool Open(const std::filesystem::path& path);
    const std::filesystem::path& OpenPath() const { return m_path; }
    // Moves on to member `ordinal`; false with Reason() when the archive ends first (it changed).
    bool Start(std::uint64_t ordinal);
    std::size_t Read(unsigned char* buffer, std::size_t capacity) override;

    std::uint32_t Crc() const { return m_tally.Crc(); }
    const std::string& Reason() const { return m_reason; }

private:
    void Close();

    struct archive* m_reader = nullptr;
    std::filesystem::path m_path;
    std::uint64_t m_next = 0;  // the ordinal of the header read next
    ReadTally m_tally;
    std::string m_reason;
    const StopFlag* m_stop;
};

}  // namespace orvane::pack
