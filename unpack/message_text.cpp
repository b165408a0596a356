// Texts that front ends show to people: the places in a pattern filled in.
#include "message_text.h"

#include <algorithm>

namespace orvane {

// Copies the pattern from left to right in one pass, putting in place of each {name} the first
// value listed under it; inserted values are not scanned again, so braces inside a value come out
// as they stand.
std::string Fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    std::string out;
    std::size_t at = 0;
    while (at < pattern.size()) {
        const std::size_t open = pattern.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
        // True as well when no '{' is left, since `close` then takes npos from `open`; the rest,
        // an unclosed brace included, is appended after the loop.
        if (close == std::string_view::npos) {
            break;
        }
        out.append(pattern, at, open - at);
        const std::string_view name = pattern.substr(open + 1, close - open - 1);
        const auto value = std::find_if(values.begin(), values.end(),
                                        [name](const auto& place) { return place.first == name; });
        if (value != values.end()) {
            out += value->second;
        } else {
            out.append(pattern, open, close - open + 1);
        }
        at = close + 1;
    }
    out.append(pattern.substr(std::min(at, pattern.size())));
    return out;
}

}  // namespace orvane
