// Wildcards in archive paths on POSIX systems: the shell has expanded them.
#include "archive_patterns.h"

namespace orvane::platform {

std::vector<std::string> ExpandArchivePatterns(const std::vector<std::string>& words) {
    return words;
}

bool IsUnmatchedPattern(std::string_view /*word*/) {
    return false;
}

}  // namespace orvane::platform
