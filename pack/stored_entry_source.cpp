// One entry's data read straight out of an archive.
#include "stored_entry_source.h"

#include <algorithm>

#include "chunk_header.h"

namespace orvane::pack {

// Each Read continues at the offset the last one reached, the first checking the chunk header
// before any data; archive and entry are held by reference and must outlive the source.
StoredEntrySource::StoredEntrySource(const ArchiveFile& archive, const FileEntry& entry,
                                     std::function<void(std::size_t)> onRead, const StopFlag* stop)
    : m_archive(archive), m_entry(entry), m_tally(std::move(onRead)), m_stop(stop) {}

bool StoredEntrySource::CheckHeader() {
    unsigned char raw[kChunkHeaderSize];
    if (m_archive.ReadAt(m_entry.position, raw, kChunkHeaderSize) != kChunkHeaderSize ||
        !IsFileChunkOfSize(DecodeChunkHeader(raw), m_entry.size)) {
        return false;
    }
    m_offset = EntryDataOffset(m_entry.position);
    // A negative size counts as no data, as in LaidOut.
    m_remaining = std::max<std::int32_t>(m_entry.size, 0);
    m_headerChecked = true;
    return true;
}

std::size_t StoredEntrySource::Read(unsigned char* buffer, std::size_t capacity) {
    // Failure sticks: a stop or bad header makes every later Read return 0.
    if (m_failed || StopRequested(m_stop) || (!m_headerChecked && !CheckHeader())) {
        m_failed = true;
        return 0;
    }
    // With 10000 bytes left and a capacity of 4096, reads take 4096, 4096, 1808, then 0.
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(m_remaining, static_cast<std::int64_t>(capacity)));
    if (wanted == 0) {
        return 0;
    }
    const std::size_t read = m_archive.ReadAt(m_offset, buffer, wanted);
    m_offset += static_cast<std::int64_t>(read);
    m_remaining -= static_cast<std::int64_t>(read);
    if (read < wanted) {
        // The bytes obtained are still delivered, but m_remaining stays above 0, so Whole() is
        // false.
        m_failed = true;  // the archive ends inside the data
    }
    return m_tally.Take(buffer, read);
}

}  // namespace orvane::pack
