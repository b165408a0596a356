// CRC-32 by tables against the definition, bit by bit, at every alignment and tail length the
// eight-byte steps meet; and the platform's own Crc32Update (ISA-L or the tables) against it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "crc32.h"
#include "crc32_table.h"

namespace orvane::platform {
namespace {

std::uint32_t BitByBit(std::uint32_t crc, const unsigned char* data, std::size_t size) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

TEST(Crc32Test, CheckValueOfTheStandard) {
    constexpr std::string_view kDigits = "123456789";
    EXPECT_EQ(Crc32ByTable(0, kDigits.data(), kDigits.size()), 0xCBF43926u);
    EXPECT_EQ(Crc32Update(0, kDigits.data(), kDigits.size()), 0xCBF43926u);
    EXPECT_EQ(Crc32ByTable(0, nullptr, 0), 0u);
}

TEST(Crc32Test, EveryLengthAndAlignmentAgreesWithTheDefinition) {
    std::vector<unsigned char> bytes(4099);
    std::uint32_t state = 1;
    for (unsigned char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (const std::size_t size : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 4091u}) {
            const unsigned char* data = bytes.data() + offset;
            const std::uint32_t expected = BitByBit(0x12345678u, data, size);
            EXPECT_EQ(Crc32ByTable(0x12345678u, data, size), expected) << offset << " " << size;
            EXPECT_EQ(Crc32Update(0x12345678u, data, size), expected) << offset << " " << size;
        }
    }
    // A sum continued piece by piece is the sum of the whole.
    const std::uint32_t whole = Crc32ByTable(0, bytes.data(), bytes.size());
    EXPECT_EQ(Crc32ByTable(Crc32ByTable(0, bytes.data(), 13), bytes.data() + 13, bytes.size() - 13), whole);
}

}  // namespace
}  // namespace orvane::platform
