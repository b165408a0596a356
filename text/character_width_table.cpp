// Character widths from a short table of ranges, for builds without utf8proc (Windows): the
// East Asian Wide and Fullwidth blocks and the common zero-width ones, which is what decides how
// Korean, Chinese and Japanese names and accented Latin fit on a console line.
#include <algorithm>
#include <array>

#include "character_width.h"

namespace orvane::text {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

constexpr std::array<Range, 11> kZeroWidth = {{
    {0x0300, 0x036F},    // combining diacritical marks
    {0x0483, 0x0489},    // Cyrillic combining marks
    {0x0591, 0x05BD},    // Hebrew points
    {0x1160, 0x11FF},    // Hangul Jamo vowels and final consonants (joined to a leading one)
    {0x1AB0, 0x1AFF},    // combining diacritical marks extended
    {0x1DC0, 0x1DFF},    // combining diacritical marks supplement
    {0x200B, 0x200F},    // zero-width space, joiners, direction marks
    {0x20D0, 0x20FF},    // combining marks for symbols
    {0xD7B0, 0xD7FF},    // Hangul Jamo extended-B
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFE20, 0xFE2F},    // combining half marks
}};

constexpr std::array<Range, 16> kWide = {{
    {0x1100, 0x115F},    // Hangul Jamo leading consonants
    {0x2E80, 0x303E},    // CJK radicals, Kangxi, ideographic description, CJK symbols
    {0x3041, 0x33FF},    // Hiragana, Katakana, Bopomofo, Hangul compatibility Jamo, CJK
    {0x3400, 0x4DBF},    // CJK extension A
    {0x4E00, 0x9FFF},    // CJK unified ideographs
    {0xA000, 0xA4CF},    // Yi
    {0xA960, 0xA97F},    // Hangul Jamo extended-A
    {0xAC00, 0xD7A3},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE30, 0xFE4F},    // CJK compatibility forms
    {0xFF00, 0xFF60},    // fullwidth forms
    {0xFFE0, 0xFFE6},    // fullwidth signs
    {0x1F300, 0x1F64F},  // pictographs and emoticons
    {0x1F900, 0x1F9FF},  // supplemental pictographs
    {0x20000, 0x2FFFD},  // CJK extensions B to F
    {0x30000, 0x3FFFD},  // CJK extension G
}};

template <std::size_t N>
bool InRanges(const std::array<Range, N>& ranges, char32_t code) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [code](const Range& range) { return code >= range.first && code <= range.last; });
}

}  // namespace

std::size_t CharacterWidth(char32_t code) {
    if (InRanges(kZeroWidth, code)) {
        return 0;
    }
    return InRanges(kWide, code) ? 2 : 1;
}

}  // namespace orvane::text
