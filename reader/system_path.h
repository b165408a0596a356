// Paths handed to the system at any length.
#pragma once

#include <filesystem>

namespace orvane {

#ifdef _WIN32
// The form of `path` that Windows takes at any length: the path itself while it is short enough
// for every call (folders stop at 248 characters), else its full form (as the system would
// resolve it: '/' as '\', "." and ".." taken out, trailing dots and spaces trimmed) behind
// "\\?\" ("\\?\UNC\" for a share), which lifts the 260-character limit. A path already in that
// form, or one the system cannot make full, stays as it is.
std::wstring SystemPathForm(const std::filesystem::path& path);
#endif

}  // namespace orvane
