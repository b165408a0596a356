// Encoding of chunk headers, attribute records and values.
#include "chunk_bytes.h"

namespace orvane::writer {

// Builds archive pieces as byte vectors from the inside out: values become records, records are
// joined into attribute blocks, and blocks, sub-chunks and data become a chunk. Tags, lengths and
// integers all go through PutU32, so their byte order is decided in one place. Lengths are
// narrowed to 32 bits without a check, so callers must keep sizes in that range.
void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        // The cast keeps the low byte after the shift: 0x01020304 goes out as 04 03 02 01.
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

Bytes Int32Value(std::int32_t value) {
    Bytes out;
    PutU32(out, static_cast<std::uint32_t>(value));
    return out;
}

Bytes TextValue(std::u16string_view text) {
    Bytes out;
    out.reserve(2 * text.size());
    for (char16_t unit : text) {
        out.push_back(static_cast<unsigned char>(unit));
        out.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return out;
}

Bytes Record(TagCode tag, const Bytes& value, std::optional<std::int32_t> declaredLength) {
    Bytes out;
    out.reserve(8 + value.size());
    PutU32(out, tag);
    // A declared length changes only these four bytes; the value still follows whole.
    PutU32(out, static_cast<std::uint32_t>(
                    declaredLength.value_or(static_cast<std::int32_t>(value.size()))));
    Append(out, value);
    return out;
}

Bytes ChunkHeaderBytes(TagCode tag, std::int32_t attributeLength, std::int32_t subChunkLength,
                       std::int32_t dataLength) {
    Bytes out;
    out.reserve(16);
    PutU32(out, tag);
    PutU32(out, static_cast<std::uint32_t>(attributeLength));
    PutU32(out, static_cast<std::uint32_t>(subChunkLength));
    PutU32(out, static_cast<std::uint32_t>(dataLength));
    return out;
}

Bytes Chunk(TagCode tag, const Bytes& attributes, const std::vector<Bytes>& subChunks, const Bytes& data) {
    // Joined first because the header, which goes ahead of them, needs their total length.
    Bytes area;
    for (const Bytes& sub : subChunks) {
        Append(area, sub);
    }
    Bytes out = ChunkHeaderBytes(tag, static_cast<std::int32_t>(attributes.size()),
                                 static_cast<std::int32_t>(area.size()), static_cast<std::int32_t>(data.size()));
    Append(out, attributes);
    Append(out, area);
    Append(out, data);
    return out;
}

// FinfAttributesLength computes this block's length without encoding it, so a record added or
// resized here must be changed there too.
Bytes FinfAttributes(std::u16string_view name, std::int32_t position, std::int32_t size,
                     std::optional<std::uint32_t> crc, const std::optional<FileTimeBytes>& mtime) {
    Bytes out = Record(tags::kName, TextValue(name));
    Append(out, Record(tags::kPos4, Int32Value(position)));
    Append(out, Record(tags::kSize, Int32Value(size)));
    if (crc) {
        Append(out, Record(tags::kCrc3, Int32Value(static_cast<std::int32_t>(*crc))));
    }
    if (mtime) {
        Append(out, Record(tags::kMtim, Bytes(mtime->begin(), mtime->end())));
    }
    return out;
}

}  // namespace orvane::writer
