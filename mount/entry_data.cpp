// Where an entry's bytes lie in the archive, and how many of them the archive really holds.
#include "entry_data.h"

#include <algorithm>

#include "chunk_header.h"

namespace orvane::mount {

EntryData LocateEntryData(const ArchiveFile& archive, std::int64_t fileSize, const FileEntry& entry) {
    EntryData data;
    data.size = std::max<std::int64_t>(entry.size, 0);
    data.offset = EntryDataOffset(entry.position);
    unsigned char raw[kChunkHeaderSize];
    if (archive.ReadAt(entry.position, raw, sizeof raw) != sizeof raw) {  // none for a negative position
        return data;  // no FILE chunk can stand there: nothing is readable
    }
    data.fileChunkMatches = IsFileChunkOfSize(DecodeChunkHeader(raw), entry.size);
    if (data.fileChunkMatches) {
        data.available = std::clamp<std::int64_t>(fileSize - data.offset, 0, data.size);
    }
    return data;
}

}  // namespace orvane::mount
