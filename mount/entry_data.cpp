// Where an entry's bytes lie in the archive, and how many of them the archive really holds.
#include "entry_data.h"

#include <algorithm>

#include "archive_read.h"
#include "chunk_header.h"

namespace orvane::mount {

EntryData LocateEntryData(int fd, std::int64_t fileSize, const FileEntry& entry) {
    EntryData data;
    data.size = std::max<std::int64_t>(entry.size, 0);
    data.offset = std::int64_t{entry.position} + std::int64_t{kChunkHeaderSize};
    unsigned char raw[kChunkHeaderSize];
    if (entry.position < 0 ||
        ReadAt(fd, raw, sizeof raw, entry.position) != static_cast<ssize_t>(sizeof raw)) {
        return data;  // no FILE chunk can stand there: nothing is readable
    }
    data.fileChunkMatches = IsFileChunkOfSize(DecodeChunkHeader(raw), entry.size);
    if (data.fileChunkMatches) {
        data.available = std::clamp<std::int64_t>(fileSize - data.offset, 0, data.size);
    }
    return data;
}

}  // namespace orvane::mount
