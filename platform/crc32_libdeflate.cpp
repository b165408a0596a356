// CRC-32 through libdeflate, which uses carry-less multiplication where the processor has it, so
// checking costs little more than reading.
#include <libdeflate.h>

#include "crc32.h"

namespace orvane::cli {

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    return libdeflate_crc32(crc, data, size);
}

}  // namespace orvane::cli
