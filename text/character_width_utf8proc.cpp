// Character widths from utf8proc's tables of the Unicode character database.
#include <utf8proc.h>

#include "character_width.h"

namespace orvane::text {

std::size_t CharacterWidth(char32_t code) {
    const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code));
    return width > 0 ? static_cast<std::size_t>(width) : 0;
}

}  // namespace orvane::text
