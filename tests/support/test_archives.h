// Tiny archives for tests: well-formed ones from the archive writer, odd shapes from its chunk API.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chunk_bytes.h"
#include "hv3_writer.h"
#include "tag_code.h"

namespace orvane::testing {

using namespace orvane::writer;

inline Bytes AsciiBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Deterministic filler content of any length.
inline Bytes Pattern(std::size_t length, unsigned seed = 1) {
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = static_cast<unsigned char>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    }
    return out;
}

inline Bytes FileChunk(const Bytes& data) {
    return Chunk("FILE", {}, {}, data);
}

// An entry's name chunk with nothing but the name.
inline Bytes Finf(std::u16string_view name) {
    return Chunk("FINF", Record("NAME", TextValue(name)));
}

// CRC-32 bit by bit, as the reference the program's table-driven and ISA-L ones must agree with.
inline std::uint32_t ReferenceCrc32(const Bytes& data) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

struct EntrySpec {
    std::u16string name;
    Bytes data;
};

// A well-formed archive as the writer lays it out: the root holds the HEAD chunk (when given),
// one FINF (NAME, POS4, SIZE) per entry, then one FILE per entry, each FINF pointing at its FILE.
inline Bytes BuildArchive(const std::vector<EntrySpec>& entries, const Bytes& headAttributes = {},
                          const Bytes& rootAttributes = {}) {
    ArchiveContents contents;
    contents.rootAttributes = rootAttributes;
    if (!headAttributes.empty()) {
        contents.headAttributes = headAttributes;
    }
    std::vector<Bytes> data;
    for (const EntrySpec& entry : entries) {
        contents.entries.push_back({entry.name, entry.data.size(), {}, {}});
        data.push_back(entry.data);
    }
    return ArchiveInMemory(std::move(contents), data);
}

// BuildArchive's layout with a CRC3 record for each entry that `crcs` gives one, and with
// `crc32Mark` the HEAD record that says they are CRC-32, as orvane pack writes it.
inline Bytes BuildArchiveWithCrcs(const std::vector<EntrySpec>& entries,
                                  const std::vector<std::optional<std::uint32_t>>& crcs, bool crc32Mark = false) {
    ArchiveContents contents;
    contents.crc32Mark = crc32Mark;
    std::vector<Bytes> data;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        contents.entries.push_back({entries[index].name, entries[index].data.size(),
                                    index < crcs.size() ? crcs[index] : std::nullopt, {}});
        data.push_back(entries[index].data);
    }
    return ArchiveInMemory(std::move(contents), data);
}

// The other layout writers use: each entry's FINF chunk right before its FILE chunk, both in the
// root, with NAME, POS4, SIZE and, when `crcs` gives one for the entry, CRC3.
inline Bytes BuildArchiveBeside(const std::vector<EntrySpec>& entries,
                                const std::vector<std::optional<std::uint32_t>>& crcs = {}) {
    const auto crcOf = [&](std::size_t index) {
        return index < crcs.size() ? crcs[index] : std::optional<std::uint32_t>{};
    };
    std::vector<Bytes> chunks;
    std::int64_t position = 16;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const EntrySpec& entry = entries[index];
        const auto size = static_cast<std::int32_t>(entry.data.size());
        const std::int64_t filePosition =
            position + 16 + static_cast<std::int64_t>(FinfAttributes(entry.name, 0, 0, crcOf(index)).size());
        chunks.push_back(Chunk("FINF", FinfAttributes(entry.name, static_cast<std::int32_t>(filePosition), size,
                                                      crcOf(index))));
        chunks.push_back(FileChunk(entry.data));
        position = filePosition + 16 + size;
    }
    return Chunk("HV30", {}, chunks);
}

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

// Where the root's `occurrence`-th sub-chunk of kind `tag` begins, read from the bytes; the
// archive's size when there is none.
inline std::size_t RootChunkStart(const Bytes& archive, const char (&tag)[5], int occurrence) {
    std::size_t position = 16;
    while (position + 16 <= archive.size()) {
        if (LoadU32(&archive[position]) == MakeTag(tag) && occurrence-- == 0) {
            return position;
        }
        position += 16 + LoadU32(&archive[position + 4]) + LoadU32(&archive[position + 8]) +
                    LoadU32(&archive[position + 12]);
    }
    return archive.size();
}

}  // namespace orvane::testing
