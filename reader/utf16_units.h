// Which half of a surrogate pair a UTF-16 code unit is, for the code that walks names and texts.
#pragma once

namespace orvane {

constexpr bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace orvane
