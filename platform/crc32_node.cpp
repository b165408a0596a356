// CRC-32 in WebAssembly: Node's own zlib.crc32 (Node 20.15 and 22.2 on) where there is one, which
// sums a 1 GiB entry several times faster than the tables can inside WebAssembly; the tables in
// the browser and on older Node.
#include <emscripten.h>

#include "crc32.h"
#include "crc32_table.h"

// 1 where zlib.crc32 is there to call (a browser has no `require`).
EM_JS(int, NodeHasCrc32, (), {
    try {
        return typeof require('zlib').crc32 === 'function' ? 1 : 0;
    } catch (error) {
        return 0;
    }
});

EM_JS(std::uint32_t, NodeCrc32, (std::uint32_t crc, const void* data, std::size_t size), {
    return require('zlib').crc32(HEAPU8.subarray(data, data + size), crc >>> 0);
});

namespace orvane::platform {

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    static const bool kNodeSums = NodeHasCrc32() != 0;
    return kNodeSums && size > 0 ? NodeCrc32(crc, data, size) : Crc32ByTable(crc, data, size);
}

}  // namespace orvane::platform
