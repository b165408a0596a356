// The one archive that list and info show, opened with any trouble reported on stderr.
#pragma once

#include <cstdio>
#include <string>

#include "archive_path.h"
#include "diagnostics.h"
#include "exit_codes.h"
#include "hv3_reader.h"

namespace orvane::cli {

// Opens one archive for list and info, reporting any trouble on stderr. An archive cut short is
// shown as far as it goes, each entry whose data the cut reached named, and fails the command.
template <typename Render>
inline int ShowArchive(const std::string& argument, Render render) {
    CHv3Reader reader;
    if (!OpenArchiveArgument(argument, reader)) {
        return kExitWarning;
    }
    render(reader, stdout);
    const int written = FinishStandardOutput();
    if (reader.Cut()) {
        PrintEntriesCut(stderr, argument, reader);
        return kExitWarning;
    }
    return written;
}

}  // namespace orvane::cli
