// Wildcards in archive paths: cmd.exe hands "*.hv3" to a program as it was typed, so orvane.exe
// expands it itself; a POSIX shell has expanded it already.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::platform {

// Each word with '*' or '?' in its last component replaced by the files it matches there, in
// the order Explorer shows them (StrCmpLogicalW: "part2" before "part10"), each as the folder
// part typed and the file's name; folders and hidden or system files are left out, as in
// Explorer. A pattern that matches nothing stays as it is (see IsUnmatchedPattern). Other words
// stay as they are. POSIX: every word as it is.
std::vector<std::string> ExpandArchivePatterns(const std::vector<std::string>& words);

// True for a word left as a pattern by ExpandArchivePatterns: it matched no file. Always false on
// POSIX, where '*' and '?' are ordinary characters of a name.
bool IsUnmatchedPattern(std::string_view word);

}  // namespace orvane::platform
