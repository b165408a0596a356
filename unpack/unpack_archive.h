// The unpack driver: one archive path in, a folder of extracted files out.
#pragma once

#include <filesystem>
#include <optional>

#include "path_pieces.h"
#include "stop_flag.h"
#include "unpack_platform.h"

namespace orvane {

struct UnpackOptions {
    // Where the output folder goes; beside the archive when empty. The folder's name is the
    // archive's name without its extension either way.
    std::optional<std::filesystem::path> outputParent;
    // Once set, the unpack stops between two writes: the file being written is removed (it is
    // incomplete), no later entry is started, and UnpackHv3 returns. Files already written stay.
    // Null when nothing can stop the unpack.
    const StopFlag* stopRequested = nullptr;
};

// Checks the path's form, extension and magic, opens the archive, creates the output folder and
// writes every entry whose name is safe into it, in file-table order, with the sub-folders the
// names ask for. Warnings, and the outcome of every entry, go through `platform`. Returns early,
// leaving no incomplete file behind, once `options.stopRequested` is set.
void UnpackHv3(NativeString path, UnpackPlatform& platform, const UnpackOptions& options = {});

}  // namespace orvane
