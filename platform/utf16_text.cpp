// Command-line words (UTF-8) as the UTF-16 texts that archive names are compared with.
#include "utf16_text.h"

#include <iterator>

#include <utf8.h>

namespace orvane::platform {

std::optional<std::u16string> Utf8ToUtf16(std::string_view text) {
    if (!utf8::is_valid(text.begin(), text.end())) {
        return std::nullopt;
    }
    std::u16string out;
    utf8::unchecked::utf8to16(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

std::u16string Utf8ToUtf16Replacing(std::string_view text) {
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::u16string out;
    utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

}  // namespace orvane::platform
