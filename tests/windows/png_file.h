// Writes 24-bit RGB pictures as PNG files, uncompressed (stored deflate blocks): enough for
// screenshots, and no zlib to build for Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace orvane::testing {

// Works bit by bit without a table. The inversions on entry and exit cancel out between calls, so
// passing an earlier result as `crc` continues the sum over the next piece of data.
inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The mask is all ones when the low bit is set and zero otherwise, so the polynomial
            // is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

inline void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The length counts the body alone, while the CRC covers type and body, hence the joined copy.
// `type` must be four characters.
inline void PutPngChunk(std::vector<std::uint8_t>& out, std::string_view type,
                        const std::vector<std::uint8_t>& body) {
    PutBigEndian(out, static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> typed(type.begin(), type.end());
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

// `rgb` holds height rows of width pixels, three bytes each, top row first.
inline bool WritePng(const std::filesystem::path& path, int width, int height,
                     const std::vector<std::uint8_t>& rgb) {
    // Each row gains a leading filter byte: a 2 by 2 picture gives 2 * (1 + 6) = 14 bytes.
    std::vector<std::uint8_t> raw;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        const auto row = rgb.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    std::vector<std::uint8_t> zlib{0x78, 0x01};
    std::size_t done = 0;
    // Runs at least once, so that empty data still gets a final block. A stored block's length
    // field has 16 bits, hence the 65535 limit.
    do {
        const std::size_t block = std::min<std::size_t>(raw.size() - done, 65535);
        zlib.push_back(done + block == raw.size() ? 1 : 0);
        // The length goes low byte first, then its complement: 300 gives 2C 01 D3 FE.
        zlib.push_back(static_cast<std::uint8_t>(block));
        zlib.push_back(static_cast<std::uint8_t>(block >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~block));
        zlib.push_back(static_cast<std::uint8_t>(~block >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(done),
                    raw.begin() + static_cast<std::ptrdiff_t>(done + block));
        done += block;
    } while (done < raw.size());
    // Adler-32 covers the raw rows, not the block headers, and is stored high byte first, unlike
    // the block lengths.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(zlib, b << 16 | a);

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    PutPngChunk(png, "IHDR", header);
    PutPngChunk(png, "IDAT", zlib);
    PutPngChunk(png, "IEND", {});
    // Without binary mode, Windows would turn each 0x0A byte into 0x0D 0x0A and corrupt the
    // picture.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(file);
}

}  // namespace orvane::testing
