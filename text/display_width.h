// How many terminal columns a text takes, and shortening a text to a number of columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::text {

// The columns `utf8` takes on a terminal: 2 for East Asian Wide and Fullwidth characters (Hangul,
// CJK), 0 for combining marks and other zero-width characters, 1 for the rest. A byte that is not
// part of valid UTF-8 counts 1.
std::size_t DisplayWidth(std::string_view utf8);

// `utf8` itself when it fits in `columns`; otherwise its beginning, "...", and its end, together
// at most `columns` wide. A character is never split, nor a combining mark parted from its base.
std::string ShortenInTheMiddle(std::string_view utf8, std::size_t columns);

}  // namespace orvane::text
