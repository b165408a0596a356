// The cheap checks an archive path passes before a reader opens it.
#pragma once

#include "path_pieces.h"

namespace orvane {

// True when the file's first four bytes are the root chunk's tag "HV30". A file that cannot be
// opened, a folder, or one shorter than four bytes is not an archive.
bool StartsWithMagic(const NativeString& path);

}  // namespace orvane
