// Shared helpers for the reader tests: archives on disk and readers opened on them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_writer.h"
#include "hv3_reader.h"
#include "temp_dir.h"

namespace orvane::testing {

// Where an entry's FILE chunk is, relative to the payload that follows the root chunk.
struct FinfSpec {
    std::u16string name;
    std::int32_t payloadOffset = 0;
    std::int32_t size = 0;
};

// The root holds only FINF chunks; the FILE chunks lie in `payload`, after the root chunk, where the
// walk never reads. Lets a test point entries anywhere, including at broken chunks.
inline Bytes ArchiveWithPayload(const std::vector<FinfSpec>& entries, const Bytes& payload) {
    std::size_t rootSize = 16;
    for (const FinfSpec& entry : entries) {
        rootSize += 16 + FinfAttributes(entry.name, 0, 0).size();
    }
    std::vector<Bytes> finfs;
    for (const FinfSpec& entry : entries) {
        const auto position = static_cast<std::int64_t>(rootSize) + entry.payloadOffset;
        finfs.push_back(
            Chunk("FINF", FinfAttributes(entry.name, static_cast<std::int32_t>(position), entry.size)));
    }
    Bytes archive = Chunk("HV30", {}, finfs);
    Append(archive, payload);
    return archive;
}

inline Bytes FileChunk(const Bytes& data) {
    return Chunk("FILE", {}, {}, data);
}

class ReaderTest : public ::testing::Test {
protected:
    // Writes `bytes` as an archive and opens a fresh reader on it; returns Open's result.
    int OpenBytes(const Bytes& bytes) {
        archivePath = dir / "archive.hv3";
        WriteFile(archivePath, bytes);
        return reader.Open(archivePath);
    }

    std::vector<std::u16string> EntryNames() const {
        std::vector<std::u16string> names;
        for (int i = 0; i < reader.GetEntryCount(); ++i) {
            names.push_back(reader.GetEntry(i).name);
        }
        return names;
    }

    TempDir dir;
    std::filesystem::path archivePath;
    CHv3Reader reader;
};

}  // namespace orvane::testing
