// The ways an attribute's value is taken: a 32-bit integer, fixed raw bytes, or UTF-16LE text.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orvane {

// A record's value where it stands: in the walk's buffer, or in a copy a caller keeps.
using ValueBytes = std::span<const unsigned char>;

// A value shorter than the field fills the rest with zero bytes; bytes past the field are ignored.
template <std::size_t N>
std::array<unsigned char, N> TakeBytes(ValueBytes value) {
    std::array<unsigned char, N> field{};
    std::copy_n(value.begin(), std::min(N, value.size()), field.begin());
    return field;
}

inline std::uint32_t TakeU32(ValueBytes value) {
    const auto bytes = TakeBytes<4>(value);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::int32_t TakeI32(ValueBytes value) {
    return static_cast<std::int32_t>(TakeU32(value));
}

// Every unit is kept, NUL units too; an odd last byte is dropped. `text` is overwritten in
// place, so its storage serves again where it is large enough.
inline void TakeText(ValueBytes value, std::u16string& text) {
    text.resize(value.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(value[2 * i] | value[2 * i + 1] << 8);
    }
}

}  // namespace orvane
