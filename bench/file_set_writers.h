// Writing one file set three ways: as an HV3 archive, as an uncompressed tar, and as a folder.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "file_set.h"

namespace orvane::bench {

// An archive as a well-behaved writer lays it out: the root holds a HEAD chunk, one FINF chunk
// per file (NAME, POS4, SIZE, CRC3, MTIM), then one FILE chunk per file. False when the set does
// not fit the format's signed 32-bit lengths or the file cannot be written.
bool WriteHv3Archive(const std::filesystem::path& path, const FileSet& set);

// A POSIX ustar archive of the same files, padded to whole 10240-byte records as tar writes it.
bool WriteTarArchive(const std::filesystem::path& path, const FileSet& set);

// The same files in a plain folder, for `cp -r`.
bool WriteFolder(const std::filesystem::path& folder, const FileSet& set);

// Streams file `index`'s content to `out` in bounded blocks.
void WriteContent(std::ostream& out, std::size_t index, std::uint64_t size);

// True when `path` holds exactly the bytes of file `index`.
bool ContentMatches(const std::filesystem::path& path, std::size_t index, std::uint64_t size);

}  // namespace orvane::bench
