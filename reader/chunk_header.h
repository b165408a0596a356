// The 16-byte header that opens every chunk, and the 8-byte head of an attribute record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tag_code.h"

namespace orvane {

// Byte offsets inside the 16-byte chunk header; the three lengths are signed.
inline constexpr std::size_t kChunkTagOffset = 0;
inline constexpr std::size_t kChunkAttributeLengthOffset = 4;
inline constexpr std::size_t kChunkSubChunkLengthOffset = 8;
inline constexpr std::size_t kChunkDataLengthOffset = 12;
inline constexpr std::size_t kChunkHeaderSize = 16;

// Byte offsets inside the 8-byte head of an attribute record; the value follows it.
inline constexpr std::size_t kRecordTagOffset = 0;
inline constexpr std::size_t kRecordLengthOffset = 4;
inline constexpr std::size_t kRecordHeadSize = 8;

struct ChunkHeader {
    TagCode tag = 0;
    std::int32_t attributeLength = 0;
    std::int32_t subChunkLength = 0;
    std::int32_t dataLength = 0;
};

// An entry's data begins right after the header of its FILE chunk at `position`, whatever the
// header's other lengths say.
inline std::int64_t EntryDataOffset(std::int32_t position) {
    return std::int64_t{position} + std::int64_t{kChunkHeaderSize};
}

// `bytes` holds at least kChunkHeaderSize bytes.
inline ChunkHeader DecodeChunkHeaderAt(const unsigned char* bytes) {
    ChunkHeader header;
    header.tag = LoadU32(bytes + kChunkTagOffset);
    header.attributeLength = LoadI32(bytes + kChunkAttributeLengthOffset);
    header.subChunkLength = LoadI32(bytes + kChunkSubChunkLengthOffset);
    header.dataLength = LoadI32(bytes + kChunkDataLengthOffset);
    return header;
}

inline ChunkHeader DecodeChunkHeader(const unsigned char (&bytes)[kChunkHeaderSize]) {
    return DecodeChunkHeaderAt(bytes);
}

// The length the header declares, in 64 bits so a hostile header cannot overflow it.
inline std::int64_t DeclaredTotal(const ChunkHeader& header) {
    return std::int64_t{kChunkHeaderSize} + header.attributeLength + header.subChunkLength +
           header.dataLength;
}

// True when `header` opens the FILE chunk of an entry that declares `size` bytes: only then do the
// entry's bytes follow the header, whatever its other two lengths say.
inline bool IsFileChunkOfSize(const ChunkHeader& header, std::int32_t size) {
    return header.tag == tags::kFile && header.dataLength == size;
}

}  // namespace orvane
