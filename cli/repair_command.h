// orvane repair: a damaged or cut archive made into a new, sound one.
#pragma once

#include <optional>
#include <string>

namespace orvane::cli {

struct RepairArguments {
    std::string archive;
    std::optional<std::string> output;  // -o FIXED.hv3; default ARCHIVE.repaired.hv3 beside it
    bool keepDamaged = false;           // --keep-damaged
    bool quiet = false;                 // -q
};

int RunRepair(const RepairArguments& arguments);

}  // namespace orvane::cli
