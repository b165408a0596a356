// Raw byte fields written as lowercase hexadecimal, two digits per byte, in file order.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace orvane::cli {

template <std::size_t N>
std::string LowerHex(const std::array<unsigned char, N>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * N);
    for (unsigned char byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
    return out;
}

}  // namespace orvane::cli
