// CRC-32 (the zlib polynomial), as archive writers store it in an entry's checksum field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::platform {

// The CRC-32 of `crc`'s data followed by `size` more bytes; start with 0.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace orvane::platform
