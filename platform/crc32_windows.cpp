// CRC-32 on Windows, where no ISA-L is at hand: the tables.
#include "crc32.h"
#include "crc32_table.h"

namespace orvane::platform {

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    return Crc32ByTable(crc, data, size);
}

}  // namespace orvane::platform
