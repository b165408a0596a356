// orvane_bench_open: opens one archive with CHv3Reader and reports the bytes and time it took.
// The process's own /proc/self/io counters are read just before and just after Open, so the
// loader's and the runtime's reads are not counted.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "hv3_reader.h"

namespace {

struct IoCounters {
    long long rchar = -1;       // bytes the process asked read(2) and friends for, cache or not
    long long syscr = -1;       // read calls
    long long readBytes = -1;   // bytes fetched from the storage device
};

IoCounters ReadIoCounters() {
    IoCounters counters;
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            counters.rchar = value;
        } else if (key == "syscr:") {
            counters.syscr = value;
        } else if (key == "read_bytes:") {
            counters.readBytes = value;
        }
    }
    return counters;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_bench_open ARCHIVE\n");
        return 2;
    }
    orvane::CHv3Reader reader;
    const std::filesystem::path path = argv[1];
    const IoCounters before = ReadIoCounters();
    const auto start = std::chrono::steady_clock::now();
    const int result = reader.Open(path);
    const auto stop = std::chrono::steady_clock::now();
    const IoCounters after = ReadIoCounters();
    if (before.rchar < 0 || after.rchar < 0) {
        std::fprintf(stderr, "orvane_bench_open: /proc/self/io is not readable\n");
        return 1;
    }
    std::printf("result=%d entries=%d rchar=%lld syscr=%lld read_bytes=%lld seconds=%.9f\n", result,
                reader.GetEntryCount(), after.rchar - before.rchar, after.syscr - before.syscr,
                after.readBytes - before.readBytes,
                std::chrono::duration<double>(stop - start).count());
    return result == 0 ? 0 : 1;
}
