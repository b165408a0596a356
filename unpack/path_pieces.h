// Splitting an archive path into the pieces the driver checks and builds on.
#pragma once

#include <filesystem>
#include <optional>

namespace orvane {

using NativeString = std::filesystem::path::string_type;
using NativeChar = std::filesystem::path::value_type;

#ifdef _WIN32
inline constexpr NativeChar kPathSeparator = L'\\';
#else
inline constexpr NativeChar kPathSeparator = '/';
#endif

struct PathPieces {
    NativeString folder;     // everything before the last separator
    NativeString name;       // the last separator and everything after it
    NativeString extension;  // from the last full stop to the end; the whole path without one
    NativeString stem;       // name less the extension's length; starts with the separator
};

// Empty when the path has no separator, or only one at its very first character: such a path
// is ignored without a word.
std::optional<PathPieces> SplitArchivePath(const NativeString& path);

// ".hv3" in any mix of ASCII case, after a name of at least one character: ".hv3" alone fails.
bool HasArchiveExtension(const PathPieces& pieces);

}  // namespace orvane
