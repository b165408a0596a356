// Test-only archive writer: builds archives byte by byte, well-formed or deliberately broken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tag_code.h"

namespace orvane::testing {

using Bytes = std::vector<unsigned char>;

inline void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

inline Bytes Int32Value(std::int32_t value) {
    Bytes out;
    PutU32(out, static_cast<std::uint32_t>(value));
    return out;
}

inline Bytes TextValue(std::u16string_view text) {
    Bytes out;
    for (char16_t unit : text) {
        out.push_back(static_cast<unsigned char>(unit));
        out.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return out;
}

inline Bytes AsciiBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// One attribute record; `declaredLength` overrides the value length written in its head.
inline Bytes Record(const char (&tag)[5], const Bytes& value,
                    std::optional<std::int32_t> declaredLength = std::nullopt) {
    Bytes out;
    PutU32(out, MakeTag(tag));
    PutU32(out, static_cast<std::uint32_t>(
                    declaredLength.value_or(static_cast<std::int32_t>(value.size()))));
    Append(out, value);
    return out;
}

inline Bytes ChunkHeaderBytes(TagCode tag, std::int32_t attributeLength,
                              std::int32_t subChunkLength, std::int32_t dataLength) {
    Bytes out;
    PutU32(out, tag);
    PutU32(out, static_cast<std::uint32_t>(attributeLength));
    PutU32(out, static_cast<std::uint32_t>(subChunkLength));
    PutU32(out, static_cast<std::uint32_t>(dataLength));
    return out;
}

// A chunk whose header declares exactly the lengths of the areas that follow it.
inline Bytes Chunk(const char (&tag)[5], const Bytes& attributes = {},
                   const std::vector<Bytes>& subChunks = {}, const Bytes& data = {}) {
    Bytes area;
    for (const Bytes& sub : subChunks) {
        Append(area, sub);
    }
    Bytes out = ChunkHeaderBytes(MakeTag(tag), static_cast<std::int32_t>(attributes.size()),
                                 static_cast<std::int32_t>(area.size()),
                                 static_cast<std::int32_t>(data.size()));
    Append(out, attributes);
    Append(out, area);
    Append(out, data);
    return out;
}

inline Bytes FinfAttributes(std::u16string_view name, std::int32_t position, std::int32_t size) {
    Bytes out = Record("NAME", TextValue(name));
    Append(out, Record("POS4", Int32Value(position)));
    Append(out, Record("SIZE", Int32Value(size)));
    return out;
}

struct EntrySpec {
    std::u16string name;
    Bytes data;
};

// A well-formed archive: the root holds the HEAD chunk (when given), one FINF per entry, then
// one FILE per entry, each FINF pointing at its FILE.
inline Bytes BuildArchive(const std::vector<EntrySpec>& entries, const Bytes& headAttributes = {},
                          const Bytes& rootAttributes = {}) {
    std::vector<Bytes> finfs;
    std::size_t offset = 16 + rootAttributes.size();
    if (!headAttributes.empty()) {
        offset += 16 + headAttributes.size();
    }
    for (const EntrySpec& entry : entries) {
        offset += 16 + FinfAttributes(entry.name, 0, 0).size();
    }
    for (const EntrySpec& entry : entries) {
        finfs.push_back(Chunk("FINF", FinfAttributes(entry.name, static_cast<std::int32_t>(offset),
                                                     static_cast<std::int32_t>(entry.data.size()))));
        offset += 16 + entry.data.size();
    }
    std::vector<Bytes> subChunks;
    if (!headAttributes.empty()) {
        subChunks.push_back(Chunk("HEAD", headAttributes));
    }
    subChunks.insert(subChunks.end(), finfs.begin(), finfs.end());
    for (const EntrySpec& entry : entries) {
        subChunks.push_back(Chunk("FILE", {}, {}, entry.data));
    }
    return Chunk("HV30", rootAttributes, subChunks);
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

inline Bytes FileChunk(const Bytes& data) {
    return Chunk("FILE", {}, {}, data);
}

// Deterministic filler content of any length.
inline Bytes Pattern(std::size_t length, unsigned seed = 1) {
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = static_cast<unsigned char>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    }
    return out;
}

}  // namespace orvane::testing
