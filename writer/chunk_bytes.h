// The chunk API: archive pieces encoded byte by byte in memory, well-formed or deliberately not.
// The streaming writer encodes its chunk headers and records through these same functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "file_time.h"
#include "tag_code.h"

namespace orvane::writer {

using Bytes = std::vector<unsigned char>;

// Appends `value` as four little-endian bytes, whatever the host's byte order.
void PutU32(Bytes& out, std::uint32_t value);
void Append(Bytes& out, const Bytes& more);

Bytes Int32Value(std::int32_t value);
// UTF-16LE code units as they stand: no terminator, unpaired surrogates and NUL units kept.
Bytes TextValue(std::u16string_view text);

// One attribute record; `declaredLength` overrides the value length written in its head.
Bytes Record(TagCode tag, const Bytes& value, std::optional<std::int32_t> declaredLength = std::nullopt);
inline Bytes Record(const char (&tag)[5], const Bytes& value,
                    std::optional<std::int32_t> declaredLength = std::nullopt) {
    return Record(MakeTag(tag), value, declaredLength);
}

// A 16-byte chunk header with whatever lengths it is given, true or not.
Bytes ChunkHeaderBytes(TagCode tag, std::int32_t attributeLength, std::int32_t subChunkLength,
                       std::int32_t dataLength);

// A chunk whose header declares exactly the lengths of the areas that follow it.
Bytes Chunk(TagCode tag, const Bytes& attributes = {}, const std::vector<Bytes>& subChunks = {},
            const Bytes& data = {});
inline Bytes Chunk(const char (&tag)[5], const Bytes& attributes = {},
                   const std::vector<Bytes>& subChunks = {}, const Bytes& data = {}) {
    return Chunk(MakeTag(tag), attributes, subChunks, data);
}

// A FINF chunk's attribute block: NAME, POS4, SIZE, then CRC3 and MTIM when given.
Bytes FinfAttributes(std::u16string_view name, std::int32_t position, std::int32_t size,
                     std::optional<std::uint32_t> crc = std::nullopt,
                     const std::optional<FileTimeBytes>& mtime = std::nullopt);

}  // namespace orvane::writer
