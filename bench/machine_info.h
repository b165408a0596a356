// What the report says about the machine a run was measured on.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace orvane::bench {

struct MachineInfo {
    std::string cpu;
    long cores = 0;
    std::string memory;
    std::string kernel;
    std::string filesystem;  // of the folder the workloads are written to
    std::string dateUtc;
    std::string commit;
    std::vector<std::pair<std::string, std::string>> toolVersions;  // tool, first line of --version
};

MachineInfo GatherMachineInfo(const std::filesystem::path& workFolder, const std::string& orvane);

// The 1, 5 and 15 minute load averages, as uptime prints them.
std::string LoadAverage();

}  // namespace orvane::bench
