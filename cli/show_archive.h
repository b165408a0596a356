// The one archive that list and info show, opened with any trouble reported on stderr.
#pragma once

#include <cstdio>
#include <string>

#include "archive_path.h"
#include "diagnostics.h"
#include "exit_codes.h"
#include "hv3_reader.h"

namespace orvane::cli {

// Opens one archive for list and info, reporting any trouble on stderr.
template <typename Render>
inline int ShowArchive(const std::string& argument, Render render) {
    CHv3Reader reader;
    if (!OpenArchiveArgument(argument, reader)) {
        return kExitWarning;
    }
    render(reader, stdout);
    return FinishStandardOutput();
}

}  // namespace orvane::cli
