// One entry's data read straight out of an archive, for a writer that copies it into another.
#pragma once

#include <cstdint>
#include <functional>

#include "archive_file.h"
#include "archive_sink.h"
#include "file_entry.h"
#include "read_tally.h"
#include "stop_flag.h"

namespace orvane::pack {

// Reads the data of `entry` from `archive` at explicit offsets, with its CRC-32 taken on the way.
// The data is delivered only when the entry's FILE chunk header is there and declares the
// entry's size, as extraction demands; otherwise, or where the archive ends inside the data, or
// once `stop` is set, the reads stop short and Whole() stays false, so the writer copying it fails
// rather than store bytes that are not the entry's.
class StoredEntrySource final : public writer::EntrySource {
public:
    StoredEntrySource(const ArchiveFile& archive, const FileEntry& entry, std::function<void(std::size_t)> onRead,
                      const StopFlag* stop);

    std::size_t Read(unsigned char* buffer, std::size_t capacity) override;

    // True once every byte of the entry was delivered.
    bool Whole() const { return m_headerChecked && m_remaining == 0; }
    std::uint32_t Crc() const { return m_tally.Crc(); }

private:
    bool CheckHeader();

    const ArchiveFile& m_archive;
    const FileEntry& m_entry;
    ReadTally m_tally;
    const StopFlag* m_stop;
    std::int64_t m_offset = 0;
    std::int64_t m_remaining = 0;
    bool m_headerChecked = false;
    bool m_failed = false;
};

}  // namespace orvane::pack
