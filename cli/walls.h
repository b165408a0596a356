// The walls each command puts around itself (platform/sandbox.h), from the words of its command
// line, and what `orvane --version` says about them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sandbox.h"

namespace orvane::cli {

// list, info, test and cat: the archives named, read only.
void ConfineToArchives(const std::vector<std::string>& archives);

// unpack: the archives read; written only below `outputFolder`, the -o or -C DIR (or, when DIR is
// still to be made, its nearest folder that exists), else below the folders of the archives,
// where the output folders are made.
void ConfineUnpack(const std::vector<std::string>& archives, const std::optional<std::string>& outputFolder);

// pack: the files and folders named (and the files their links lead to) read; written only in
// the folder of `archive`.
void ConfinePack(const std::vector<std::string>& sources, const std::vector<std::filesystem::path>& linkedFiles,
                 const std::filesystem::path& archive);

// convert: the archive read; written only in `outputFolder` (OUT's folder), or nowhere when the
// archive goes to standard output.
void ConfineConvert(const std::string& archive, const std::optional<std::filesystem::path>& outputFolder);

// repair: the archive read; written only in the folder of `repaired`.
void ConfineRepair(const std::filesystem::path& archive, const std::filesystem::path& repaired);

// "sandbox: Landlock (ABI 7), seccomp": the walls this system can put up, or why none are.
std::string WallsLine(const platform::Walls& walls);

}  // namespace orvane::cli
