// How many terminal columns one character takes.
#pragma once

#include <cstddef>

namespace orvane::text {

// 2 for East Asian Wide and Fullwidth characters (Hangul, CJK), 0 for combining marks and other
// zero-width characters, 1 for the rest.
std::size_t CharacterWidth(char32_t code);

}  // namespace orvane::text
