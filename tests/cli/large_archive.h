// An archive with a large entry between two small ones, for tests that catch orvane mid-copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "test_archives.h"
#include "temp_dir.h"

namespace orvane::testing {

// 1 GiB: copying it takes a good part of a second even on a fast disk, far more than a test
// needs to pause orvane once the file appears.
inline constexpr std::int32_t kLargeEntrySize = 1 << 30;

// first.txt ("first"), large.bin (kLargeEntrySize zero bytes), last.txt ("last"). The large
// entry's data is a hole at the end of the file, so the archive takes almost no disk space.
inline void WriteLargeArchive(const std::filesystem::path& path) {
    Bytes payload = FileChunk(AsciiBytes("first"));
    const auto lastOffset = static_cast<std::int32_t>(payload.size());
    Append(payload, FileChunk(AsciiBytes("last")));
    const auto largeOffset = static_cast<std::int32_t>(payload.size());
    Append(payload, ChunkHeaderBytes(tags::kFile, 0, 0, kLargeEntrySize));
    WriteFile(path, ArchiveWithPayload({{u"first.txt", 0, 5},
                                        {u"large.bin", largeOffset, kLargeEntrySize},
                                        {u"last.txt", lastOffset, 4}},
                                       payload));
    std::filesystem::resize_file(path, std::filesystem::file_size(path) + kLargeEntrySize);
}

}  // namespace orvane::testing
