// The three commands of orvane; each returns the process's exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::cli {

struct UnpackArguments {
    std::vector<std::string> paths;
    std::optional<std::string> outputParent;  // -o DIR; checked to be an existing folder
    bool quiet = false;
};

int RunUnpack(const UnpackArguments& arguments);
int RunList(const std::string& archive, bool json);
int RunInfo(const std::string& archive, bool json);

}  // namespace orvane::cli
