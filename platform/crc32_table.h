// CRC-32 by lookup tables, for builds without ISA-L (Windows, WebAssembly).
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::platform {

// As Crc32Update: eight bytes a step through eight tables ("slicing by 8"), some four times the
// speed of a byte at a time.
std::uint32_t Crc32ByTable(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace orvane::platform
