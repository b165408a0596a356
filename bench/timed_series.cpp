// Timing several tools on one workload, alternately, with a warm-up round and output checks.
#include "timed_series.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "child_process.h"
#include "file_set_writers.h"

namespace orvane::bench {

std::string CheckOutput(const std::filesystem::path& folder, const FileSet& set, bool compareContent) {
    std::size_t present = 0;
    std::error_code error;
    // Counts the direct entries only. A folder that cannot be opened sets error, skips the loop
    // and is reported below as found 0.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        ++present;
    }
    if (error || present != set.files.size()) {
        return "expected " + std::to_string(set.files.size()) + " files in " + folder.string() +
               ", found " + std::to_string(present);
    }
    // The count already matches, so finding each expected name here also rules out strays. The
    // index goes along because the expected bytes depend on a file's place in the set.
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        const std::filesystem::path path = folder / set.files[i].name;
        const bool ok = compareContent ? ContentMatches(path, i, set.files[i].size)
                                       : std::filesystem::file_size(path, error) == set.files[i].size && !error;
        if (!ok) {
            return path.string() + " does not hold the expected bytes";
        }
    }
    return {};
}

std::vector<ToolSeries> TimeAlternately(const std::vector<Tool>& tools, int runs, const FileSet& set) {
    std::vector<ToolSeries> series(tools.size());
    for (std::size_t t = 0; t < tools.size(); ++t) {
        series[t].label = tools[t].label;
    }
    for (int round = 0; round <= runs; ++round) {
        for (std::size_t k = 0; k < tools.size(); ++k) {
            // With three tools, round 0 runs 0, 1, 2, round 1 runs 1, 2, 0 and round 2 runs 2, 0,
            // 1. series is indexed by t, so results stay in the order of tools.
            const std::size_t t = (k + static_cast<std::size_t>(round)) % tools.size();
            const Tool& tool = tools[t];
            std::error_code ignored;
            // Cleared before the run as well, in case an interrupted earlier one left files
            // behind.
            if (!tool.outputRoot.empty()) {
                std::filesystem::remove_all(tool.outputRoot, ignored);
                std::filesystem::create_directories(tool.outputRoot, ignored);
            }
            ::sync();  // earlier runs' write-back must not land inside this run's timing
            const ChildRun run = RunChild(tool.argv);
            ToolSeries& s = series[t];
            s.maxRssKiB = std::max(s.maxRssKiB, run.maxRssKiB);
            if (run.exitCode != 0) {
                ++s.failedRuns;
                std::fprintf(stderr, "  %s exited with %d\n", tool.label.c_str(), run.exitCode);
            }
            if (round == 0) {
                if (!tool.filesLandIn.empty()) {
                    // Has to happen before the removal below, and only in the warm-up, so reading
                    // the output back never comes between measured runs.
                    s.checkProblem = CheckOutput(tool.filesLandIn, set, tool.compareContent);
                }
            } else {
                s.seconds.push_back(run.seconds);
            }
            std::fprintf(stderr, "  %s %s: %.3f s, %ld KiB\n", round == 0 ? "warm-up" : "run",
                         tool.label.c_str(), run.seconds, run.maxRssKiB);
            // This deletion is flushed by the sync ahead of the next tool, or after the last tool
            // by the one behind the loops.
            if (!tool.outputRoot.empty()) {
                std::filesystem::remove_all(tool.outputRoot, ignored);
            }
        }
    }
    ::sync();
    return series;
}

}  // namespace orvane::bench
