// An archive unpacked for Python: the driver on a thread of its own, the caller free to answer
// signals and show progress, the outcome as paths and the command line's lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "path_pieces.h"
#include "stop_flag.h"

namespace orvane::python {

struct UnpackRequest {
    NativeString archive;      // absolute
    std::string shown;         // the archive as the caller gave it, for the lines
    std::filesystem::path folder;  // the output folder itself; made with its parents
    std::vector<std::u16string> includes;
    std::vector<std::u16string> excludes;
    bool keep = false;
    bool verify = true;
    unsigned workers = 0;  // 0: the number of CPUs, at most 4
};

struct UnpackResult {
    std::vector<NativeString> written;  // each file on disk whole, in table order (kept ones too)
    std::vector<std::string> problems;  // the lines `orvane unpack` writes to stderr
    bool stopped = false;
};

// What the waiting side sees while the unpack runs.
struct UnpackProgress {
    std::atomic<std::uint64_t> total{0};
    std::atomic<std::uint64_t> done{0};
};

// Runs the unpack on its own thread. The calling thread waits for it, calling `wait` every 10 ms
// meanwhile; `wait` returns false to stop the unpack, which then ends between two writes (no
// file is left partial) and is waited for.
UnpackResult RunUnpack(const UnpackRequest& request, UnpackProgress& progress,
                       const std::function<bool()>& wait);

}  // namespace orvane::python
