// CRC-32 through ISA-L, which folds with vector carry-less multiplication where the processor
// has it: summing 1 GiB already in the cache takes about 0.02 s where libdeflate's took 0.09 s on
// the machine of docs/performance.md, so a checked entry is copied as fast as an unchecked one.
#include <isa-l/crc.h>

#include "crc32.h"

namespace orvane::platform {

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    // The reflected CRC-32 of zlib and gzip, continued from `crc` as zlib's crc32() continues.
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
}

}  // namespace orvane::platform
