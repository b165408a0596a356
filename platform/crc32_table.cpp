// CRC-32 by lookup tables, eight bytes a step.
#include "crc32_table.h"

#include <array>

namespace orvane::platform {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320;  // reflected 0x04C11DB7

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// tables[0] sums one byte; tables[k] a byte followed by k zero bytes.
constexpr Tables MakeTables() {
    Tables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t value = byte;
        for (int bit = 0; bit < 8; ++bit) {
            // The low bit holds the highest power, so a set bit leaves by a shift and an XOR: 0x80
            // shifts down to 1 in seven rounds, and the eighth makes it 0xEDB88320.
            value = (value & 1) != 0 ? (value >> 1) ^ kPolynomial : value >> 1;
        }
        tables[0][byte] = value;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t previous = tables[k - 1][byte];
            // The loop at 127 fed a zero byte, so row k needs row k - 1 finished.
            tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

// Shifts give the same value on any host byte order and need no alignment.
std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

std::uint32_t Crc32ByTable(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Undoes the final inversion of the previous call, so sums chain; with size 0 `crc` comes back
    // unchanged.
    crc = ~crc;
    for (; size >= 8; bytes += 8, size -= 8) {
        const std::uint32_t low = LittleEndian32(bytes) ^ crc;
        const std::uint32_t high = LittleEndian32(bytes + 4);
        // The first byte has seven after it, hence table 7; the last has none, hence table 0.
        crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
              kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
              kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    }
    // At most seven bytes remain: 20 bytes take two steps above and four here.
    for (; size > 0; ++bytes, --size) {
        crc = kTables[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

}  // namespace orvane::platform
