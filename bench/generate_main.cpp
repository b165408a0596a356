// orvane_bench_generate: writes one workload's file set as an HV3 archive, a tar and a folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "file_set_writers.h"
#include "workloads.h"

// Finds the workload whose key equals the first argument and writes its file set into the output
// folder, the HV3 archive in every case and the tar and folder only when the workload needs them.
// The exit code is 0 when all was written, 1 when a writer failed and 2 for bad arguments or an
// unknown key.
int main(int argc, char** argv) {
    using namespace orvane::bench;
    if (argc != 4 || !ParseScale(argv[2])) {
        std::fprintf(stderr,
                     "usage: orvane_bench_generate WORKLOAD default|small OUTPUT_FOLDER\n"
                     "  writes OUTPUT_FOLDER/archive.hv3, archive.tar and files/ as the workload needs\n"
                     "  workloads: a b c list open open-table check\n");
        return 2;
    }
    const std::string key = argv[1];
    const std::filesystem::path out = argv[3];
    for (const Workload& workload : Workloads(*ParseScale(argv[2]))) {
        if (workload.key != key) {
            continue;
        }
        // This overload throws on failure, so such an error ends the program without reaching the
        // message below.
        std::filesystem::create_directories(out);
        bool ok = WriteHv3Archive(out / "archive.hv3", workload.set);
        if (ok && NeedsTar(workload)) {
            ok = WriteTarArchive(out / "archive.tar", workload.set);
        }
        if (ok && NeedsFolder(workload)) {
            ok = WriteFolder(out / "files", workload.set);
        }
        if (!ok) {
            std::fprintf(stderr, "orvane_bench_generate: could not write %s\n", out.c_str());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "orvane_bench_generate: no workload named %s\n", key.c_str());
    return 2;
}
