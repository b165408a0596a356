// The benchmark's workloads at each scale: what is generated and which tools are timed on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "file_set.h"

namespace orvane::bench {

enum class WorkloadKind {
    Unpack,  // orvane unpack against bsdtar -xf, tar -xf and cp -r
    List,    // orvane list against bsdtar -tf
    Open,    // CHv3Reader::Open alone: bytes read and time
    Check,   // orvane test and orvane cat against cat of the archive, output to /dev/null
};

struct Workload {
    std::string key;          // short name used for folders and on the command line
    std::string description;  // as the report shows it
    WorkloadKind kind = WorkloadKind::Unpack;
    FileSet set;
};

enum class Scale { Default, Small };

std::optional<Scale> ParseScale(const std::string& text);
const char* ScaleName(Scale scale);

// In the order they run: (a), (b), (c), the listing, the two opens, the check.
std::vector<Workload> Workloads(Scale scale);

// Which containers a workload needs on disk.
bool NeedsTar(const Workload& workload);
bool NeedsFolder(const Workload& workload);

}  // namespace orvane::bench
