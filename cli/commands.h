// The commands of orvane; each returns the process's exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "archive_text.h"

namespace orvane::cli {

struct UnpackArguments {
    std::vector<std::string> paths;
    std::optional<std::string> outputParent;  // -o DIR; checked to be an existing folder
    bool quiet = false;
};

int RunUnpack(const UnpackArguments& arguments);
int RunList(const std::string& archive, bool json, TableForm form);
int RunInfo(const std::string& archive, bool json, bool allFields);

}  // namespace orvane::cli
