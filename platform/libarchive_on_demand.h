// libarchive, loaded the first time a command needs it rather than when orvane starts: the library
// and what it brings (libxml2, ICU, the compressors) cost every run about 5 ms of loading, and only
// convert and pack's `@ARCHIVE` sources use it.
#pragma once

#include <optional>
#include <string>

namespace orvane::platform {

// Loads libarchive now, once per process. A command calls it before it raises its walls, which
// would forbid reading the library's files. Returns the loader's words when the library cannot be
// loaded (then libarchive's functions must not be called).
std::optional<std::string> LoadLibarchive();

}  // namespace orvane::platform
