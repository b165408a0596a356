// The checks an archive path passes before it is unpacked or shown, then the reader's Open.
#pragma once

#include <optional>
#include <system_error>

#include "hv3_reader.h"
#include "path_pieces.h"
#include "unpack_platform.h"

namespace orvane {

// True when the file's first four bytes are the root chunk's tag "HV30". A file that cannot be
// opened, a folder, or one shorter than four bytes is not an archive; `reason` then holds the OS
// reason when there is one (no such file, no right to read, a folder).
bool StartsWithMagic(const NativeString& path, std::error_code& reason);

// Why an archive path is refused: the warning to show, what the path is, and the OS reason when
// there is one.
struct ArchiveRefusal {
    UnpackWarning warning;
    std::error_code reason;
    RefusalCause cause = RefusalCause::NoMagic;
};

// Whether an archive cut short is opened for what it holds (CHv3Reader::OpenSalvaging) or
// refused as damaged.
enum class CutArchives { Refuse, Salvage };

// Whether a file is taken as an archive only under a name ending in ".hv3" (the name makes the
// output folder's) or by its content alone (the magic), whatever its name.
enum class ArchiveNames { ByExtension, ByContent };

// The extension check (unless `names` is ByContent), the magic check, then Open on `reader`: a
// refusal, or none when `reader` holds the archive (with reader.Cut() set when `cut` let a cut
// archive in). `pieces` are those of `path`. A pipe, a socket or a terminal is refused before a
// byte is read from it: the magic check would swallow bytes, or wait for a keyboard.
std::optional<ArchiveRefusal> OpenArchive(const NativeString& path, const PathPieces& pieces,
                                          CHv3Reader& reader, CutArchives cut = CutArchives::Refuse,
                                          ArchiveNames names = ArchiveNames::ByExtension);

}  // namespace orvane
