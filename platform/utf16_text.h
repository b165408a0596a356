// Command-line words (UTF-8) as the UTF-16 texts that archive names are compared with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform {

// Nothing when `text` is not valid UTF-8.
std::optional<std::u16string> Utf8ToUtf16(std::string_view text);

// For showing only: every byte that is not part of valid UTF-8 becomes U+FFFD.
std::u16string Utf8ToUtf16Replacing(std::string_view text);

}  // namespace orvane::platform
