// The -i and -x patterns as typed, turned into the texts entry names are matched with.
#include "typed_patterns.h"

#include <cstdio>

#include "diagnostics.h"
#include "messages.h"
#include "utf16_text.h"

namespace orvane::cli {

std::optional<std::vector<std::u16string>> PatternsOf(const std::vector<std::string>& typed) {
    std::vector<std::u16string> patterns;
    for (const std::string& pattern : typed) {
        const std::optional<std::u16string> converted = platform::Utf8ToUtf16(pattern);
        if (!converted) {
            report::PrintProblem(stderr, _("a pattern that is not valid UTF-8"), pattern);
            return std::nullopt;
        }
        patterns.push_back(*converted);
    }
    return patterns;
}

}  // namespace orvane::cli
