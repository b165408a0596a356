// Running one command as a child process and measuring its wall time and peak memory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvane::bench {

struct ChildRun {
    double seconds = 0;       // wall time from fork to reaped exit
    long maxRssKiB = 0;       // the child program's peak resident set (VmHWM at its exit)
    int exitCode = -1;        // -1 when it did not exit normally
};

// Runs `argv` (argv[0] looked up in PATH) with stdin from /dev/null and stdout sent to
// `stdoutPath` (/dev/null when empty); stderr is inherited so failures show.
ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& stdoutPath = {});

// Runs `argv` and returns its standard output (stderr merged); empty when it cannot run.
std::string CaptureOutput(const std::vector<std::string>& argv);

}  // namespace orvane::bench
