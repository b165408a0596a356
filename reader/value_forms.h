// The ways an attribute's value is taken: a 32-bit integer, fixed raw bytes, or UTF-16LE text.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

using ValueBytes = std::vector<unsigned char>;

// A value shorter than the field fills the rest with zero bytes; bytes past the field are ignored.
template <std::size_t N>
std::array<unsigned char, N> TakeBytes(const ValueBytes& value) {
    std::array<unsigned char, N> field{};
    std::copy_n(value.begin(), std::min(N, value.size()), field.begin());
    return field;
}

inline std::uint32_t TakeU32(const ValueBytes& value) {
    const auto bytes = TakeBytes<4>(value);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::int32_t TakeI32(const ValueBytes& value) {
    return static_cast<std::int32_t>(TakeU32(value));
}

// Every unit is kept, NUL units too; an odd last byte is dropped.
inline std::u16string TakeText(const ValueBytes& value) {
    std::u16string text(value.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(value[2 * i] | value[2 * i + 1] << 8);
    }
    return text;
}

}  // namespace orvane
