// Where unpack writes an entry: its path inside the output folder, judged by the name alone.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "path_pieces.h"

namespace orvane {

// The path, relative to the output folder, that unpack writes the entry with this raw name (the
// archive's code units, NUL units included) to; nothing when the entry is skipped for its name.
// Every front end that shows or writes entries by path takes it from here.
std::optional<NativeString> RelativeOutputPath(std::u16string_view rawName);

// A relative output path as the file system resolves it: the folders it passes through (empty
// and "." components left out, as the system skips them) and the last component, the file's own
// name, as it stands (empty or "." when the name ends in a separator or in "/.": no file can be
// written there).
struct OutputPathSteps {
    std::vector<NativeString> folders;
    NativeString file;
};
OutputPathSteps SplitOutputPath(const NativeString& relative);

}  // namespace orvane
