// One folder made by the system, with the reason of the call that failed.
#pragma once

#include <filesystem>
#include <system_error>

namespace orvane {

// Makes `folder` (its parent must exist), at any length; a folder already there is no failure.
// Otherwise the system's own reason (on Windows CreateDirectoryW's, not an errno made of it); a
// file standing there is reported as taken, and the caller finds out what it is.
std::error_code MakeOneFolder(const std::filesystem::path& folder);

}  // namespace orvane
