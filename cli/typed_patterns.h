// The -i and -x patterns as typed, turned into the texts entry names are matched with.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::cli {

// The patterns as UTF-16; nothing (after a line on stderr) when one is not valid UTF-8, since no
// name could then be matched as the user meant.
std::optional<std::vector<std::u16string>> PatternsOf(const std::vector<std::string>& typed);

}  // namespace orvane::cli
