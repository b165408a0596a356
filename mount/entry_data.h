// Where an entry's bytes lie in the archive, and how many of them the archive really holds.
#pragma once

#include <cstdint>

#include "archive_file.h"
#include "file_entry.h"

namespace orvane::mount {

struct EntryData {
    std::int64_t offset = 0;     // of the first data byte, just past the FILE chunk header
    std::int64_t size = 0;       // what the entry declares; 0 for a negative size
    std::int64_t available = 0;  // bytes from `offset` on that the archive holds, at most `size`
    bool fileChunkMatches = false;

    // Unpack would write this entry whole. Otherwise it is damaged: its FILE chunk does not match
    // (nothing can be read) or its data is cut short at `available` bytes.
    bool Sound() const { return fileChunkMatches && available == size; }
};

// Judges the entry as unpack's extraction does, reading only the 16-byte FILE chunk header
// from `archive` (`fileSize` bytes long). Never fails: a header that cannot be read makes a
// damaged entry.
EntryData LocateEntryData(const ArchiveFile& archive, std::int64_t fileSize, const FileEntry& entry);

}  // namespace orvane::mount
