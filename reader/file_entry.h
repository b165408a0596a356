// One entry of the archive's file table.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace orvane {

struct FileEntry {
    std::u16string name;  // the archive's code units as they stand, NUL units included
    std::int32_t position = 0;  // offset of the entry's FILE chunk header in the archive
    std::int32_t size = 0;
    std::uint32_t crc = 0;  // 0 when the FINF chunk holds no CRC3
    std::array<unsigned char, 8> mtime{};  // kept only; never interpreted
    // Whether the FINF chunk holds a CRC3 record: an entry without one stores no checksum, and
    // its data is never compared with the 0 in `crc`.
    bool hasCrc = false;
};

}  // namespace orvane
