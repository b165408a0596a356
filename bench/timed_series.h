// Timing several tools on one workload, alternately, with a warm-up round and output checks.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "file_set.h"

namespace orvane::bench {

struct Tool {
    std::string label;                   // as the report names it
    std::vector<std::string> argv;
    std::filesystem::path outputRoot;    // made empty before each run, removed after; may be empty
    std::filesystem::path filesLandIn;   // where the tool puts the files; empty: nothing to check
    bool compareContent = false;         // false: only names and sizes are checked
};

struct ToolSeries {
    std::string label;
    std::vector<double> seconds;  // measured runs only, the warm-up left out
    long maxRssKiB = 0;           // over every run, the warm-up included
    int failedRuns = 0;           // non-zero exits, over every run
    std::string checkProblem;     // empty when the warm-up's output matched the file set
};

// Round 0 is the warm-up (it fills the page cache and its output is checked); rounds 1..runs are
// measured. Each round starts with a different tool, so no tool always runs right after the same
// neighbour. Output is removed and the disk synced after every run, outside the timing.
std::vector<ToolSeries> TimeAlternately(const std::vector<Tool>& tools, int runs, const FileSet& set);

// Compares what a tool left in `folder` with the file set: every file present, of the right size,
// and (when asked) with the right bytes. Empty when it all matches.
std::string CheckOutput(const std::filesystem::path& folder, const FileSet& set, bool compareContent);

}  // namespace orvane::bench
