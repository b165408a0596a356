// Four-character tags and the little-endian decoding every archive field goes through.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

// Four ASCII characters in reading order, held as one little-endian 32-bit value.
using TagCode = std::uint32_t;

constexpr TagCode MakeTag(const char (&text)[5]) {
    return static_cast<TagCode>(static_cast<unsigned char>(text[0])) |
           static_cast<TagCode>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<TagCode>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<TagCode>(static_cast<unsigned char>(text[3])) << 24;
}

namespace tags {
inline constexpr TagCode kHv30 = MakeTag("HV30");
inline constexpr TagCode kHead = MakeTag("HEAD");
inline constexpr TagCode kFinf = MakeTag("FINF");
inline constexpr TagCode kFile = MakeTag("FILE");

inline constexpr TagCode kVers = MakeTag("VERS");
inline constexpr TagCode kFsiz = MakeTag("FSIZ");

inline constexpr TagCode kGuid = MakeTag("GUID");
inline constexpr TagCode kUuid = MakeTag("UUID");
inline constexpr TagCode kDire = MakeTag("DIRE");
inline constexpr TagCode kFtim = MakeTag("FTIM");
inline constexpr TagCode kTitl = MakeTag("TITL");
inline constexpr TagCode kIsbn = MakeTag("ISBN");
inline constexpr TagCode kWrtr = MakeTag("WRTR");
inline constexpr TagCode kPubl = MakeTag("PUBL");
inline constexpr TagCode kDate = MakeTag("DATE");
inline constexpr TagCode kGenr = MakeTag("GENR");
inline constexpr TagCode kCopy = MakeTag("COPY");
inline constexpr TagCode kLink = MakeTag("LINK");
inline constexpr TagCode kMakr = MakeTag("MAKR");
inline constexpr TagCode kComt = MakeTag("COMT");
// Which checksum the entries' CRC3 records hold (a 32-bit integer, kChecksumCrc32). Not one of
// the format's own tags: readers that do not know it skip it, as they skip every unknown tag.
inline constexpr TagCode kCsum = MakeTag("CSUM");

inline constexpr TagCode kName = MakeTag("NAME");
inline constexpr TagCode kPos4 = MakeTag("POS4");
inline constexpr TagCode kSize = MakeTag("SIZE");
inline constexpr TagCode kCrc3 = MakeTag("CRC3");
inline constexpr TagCode kMtim = MakeTag("MTIM");
}  // namespace tags

// The CSUM value that says the CRC3 records hold CRC-32 (the zlib polynomial) of each entry's data.
inline constexpr std::uint32_t kChecksumCrc32 = 1;

// Decoded byte by byte so the result is the same on any host byte order and alignment.
inline std::uint32_t LoadU32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::int32_t LoadI32(const unsigned char* bytes) {
    return static_cast<std::int32_t>(LoadU32(bytes));  // two's complement since C++20
}

}  // namespace orvane
