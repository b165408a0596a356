// The measured figures of one run, and the Markdown page made from them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine_info.h"
#include "timed_series.h"

namespace orvane::bench {

// orvane's unpack without its checksum comparison: what checking costs.
inline constexpr const char* kUncheckedLabel = "orvane unpack -q --no-verify";
// orvane's unpack and list without their walls (Landlock, seccomp): what raising them costs.
inline constexpr const char* kNoSandboxLabel = "orvane --no-sandbox unpack -q";
inline constexpr const char* kNoSandboxListLabel = "orvane --no-sandbox list";
// orvane info on the listing's archive: the walk and the header record, without the table's text.
inline constexpr const char* kInfoLabel = "orvane info";

// What orvane repair is compared with: a plain copy of the archive, through this process's buffer.
inline constexpr const char* kRepairPeerLabel = "cp --reflink=never";
// orvane convert and pack @ against bsdtar writing the same from the workload's tar.
inline constexpr const char* kConvertTarLabel = "orvane convert -q (.tar)";
inline constexpr const char* kBsdtarTarLabel = "bsdtar -cf out.tar @in.tar";
inline constexpr const char* kConvertZipLabel = "orvane convert -q (.zip)";
inline constexpr const char* kBsdtarZipLabel = "bsdtar --format zip, stored";
inline constexpr const char* kPackFromTarLabel = "orvane pack -q @in.tar";
// The row of the floor program (floor_main.cpp): the least a single thread can do.
inline constexpr const char* kFloorLabel = "floor";
// Two floor processes side by side, each given every other entry, into one folder: the machine's
// own limit for many small files, which a single thread cannot show.
inline constexpr const char* kTwoCoreFloorLabel = "floor, two processes";
// The same, each file made without a name and linked to it once whole, as orvane writes them:
// what remains between orvane and this row is orvane's own work.
inline constexpr const char* kTwoCoreUnnamedFloorLabel = "floor, two processes, files unnamed until whole";

// series[0] is orvane; the others are its peers on the same files.
struct ComparedResult {
    std::string key;
    std::string description;
    std::size_t entries = 0;
    std::vector<ToolSeries> series;
};

struct OpenResult {
    std::string key;  // "open": a few huge entries; "open-table": many small ones
    std::string description;
    bool ok = false;
    int entries = 0;
    long long rchar = 0;
    long long syscr = 0;
    long long readBytes = 0;
    std::vector<double> seconds;
    long maxRssKiB = 0;
};

struct MicroRow {
    std::string name;
    double perSecond = 0;
    std::string unit;  // "entries/s" or "bytes/s"
};

struct RunReport {
    MachineInfo machine;
    std::string scale;
    int runs = 0;
    std::string loadBefore;
    std::string loadAfter;
    std::vector<ComparedResult> unpacks;
    std::vector<ComparedResult> mountReads;  // the same workloads read through orvane mount
    std::vector<ComparedResult> packs;  // the same files, the other way: orvane pack against bsdtar -cf
    std::vector<ComparedResult> converts;  // the same archives into tar and ZIP, and pack @ of the tar
    std::optional<ComparedResult> listing;
    long listingReaderRssKiB = 0;   // orvane_bench_open on the listing's archive: the reader alone
    long idleRssKiB = 0;            // `orvane --version`: what any run of the program costs
    std::optional<OpenResult> open;       // a few huge entries: what Open reads
    std::optional<OpenResult> openTable;  // many small entries: how long Open takes
    std::optional<ComparedResult> check;  // orvane test -q, orvane cat, cat, orvane list with and without walls
    std::optional<ComparedResult> repair;  // orvane repair of the check's archive against cp of it
    std::vector<MicroRow> micro;
    double totalSeconds = 0;
};

std::string RenderReport(const RunReport& report);

}  // namespace orvane::bench
