// From a path on the command line to the forms the driver and the checks take.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "archive_checks.h"
#include "hv3_reader.h"
#include "path_pieces.h"

namespace orvane::open {

// The argument made absolute, so a bare "x.hv3" gets the separator the path rules need. Empty
// when that fails (no current folder), when the archive lies directly in "/" (the path rules
// need a separator after the first character and would pass over such a path in silence), or
// for a wildcard pattern that matched no file (Windows).
std::optional<NativeString> AbsoluteArchivePath(const std::string& argument);

// The checks the driver makes before it unpacks, then Open: a refusal, or none when `reader`
// holds the archive. `path` comes from AbsoluteArchivePath.
std::optional<ArchiveRefusal> OpenArchive(const NativeString& path, CHv3Reader& reader,
                                          CutArchives cut = CutArchives::Refuse,
                                          ArchiveNames names = ArchiveNames::ByExtension);

// AbsoluteArchivePath, then OpenArchive, for the commands that read an archive (list, info, cat,
// test): false, after a line on stderr, when the archive cannot be read. Any file that holds an
// archive is one, whatever its name ("book.hv3.part", "x.dat", /dev/stdin redirected from a file):
// these commands make no folder named after it. An archive cut short is opened for what it holds
// (reader.Cut() is then set), after the warning that tells the cut.
bool OpenArchiveArgument(const std::string& argument, CHv3Reader& reader);

// The output folder of `archive` (an accepted path, so it ends in the four characters of the
// extension) as the user would type it: "DIR/stem" with -o DIR, else the archive's path
// without its extension ("music.hv3" gives "music").
std::string ShownOutputFolder(const std::string& archive, const std::optional<std::string>& outputParent);

// Tells the user, on `out`, why AbsoluteArchivePath refused `argument`: a pattern that matched
// nothing is a missing file (it cannot be opened); an empty path names no archive; anything else
// is the root-folder
// case.
void ReportUnusablePath(const std::string& argument, std::FILE* out = stderr);

}  // namespace orvane::open
