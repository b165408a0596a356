// orvane_bench_run: generates every workload, times orvane unpack against bsdtar, GNU tar and cp,
// orvane pack against bsdtar -cf, and reading through orvane mount against archivemount and the
// unpacked folder, runs the Open probe and the micro-benchmarks, and writes the Markdown report.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "child_process.h"
#include "file_set_writers.h"
#include "floor_plan.h"
#include "report.h"
#include "workloads.h"

namespace {

using namespace orvane::bench;
namespace fs = std::filesystem;

// ParseOptions fills this once and the rest of the program only reads it. The CLI and the three
// paths must be given; scale and runs keep these defaults when left out.
struct Options {
    std::string orvane;   // the CLI under test
    fs::path tools;       // folder holding orvane_bench_open and orvane_bench_micro
    fs::path work;        // scratch folder for generated data and output
    fs::path report;      // the Markdown page to write
    Scale scale = Scale::Default;
    // Measured rounds only. The timing loops add an unmeasured round 0, so 5 here starts each
    // timed tool six times.
    int runs = 5;
};

// Takes the arguments after the program name as key and value pairs; a repeated key keeps its last
// value. An unknown key or an unknown scale gives false, which main answers with the usage text
// and exit code 2.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--orvane") {
            options.orvane = value;
        } else if (key == "--tools") {
            options.tools = value;
        } else if (key == "--work") {
            options.work = value;
        } else if (key == "--report") {
            options.report = value;
        } else if (key == "--scale" && ParseScale(value)) {
            options.scale = *ParseScale(value);
        } else if (key == "--runs") {
            options.runs = std::atoi(value.c_str());
        } else {
            return false;
        }
    }
    // The loop never reaches a key that has no value, so the parity test catches it: with "--runs"
    // alone argc is 2 and 2 % 2 is not 1. atoi yields 0 for text without a leading number, which
    // runs > 0 turns away.
    return argc % 2 == 1 && !options.orvane.empty() && !options.tools.empty() &&
           !options.work.empty() && !options.report.empty() && options.runs > 0;
}

std::string FirstLineOf(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Builds one workload's input from nothing. The timing functions find these files by the same
// fixed names, so a name changed here has to change there too. The first writer that fails stops
// the later ones through ok, and main then ends the whole run.
bool Generate(const Workload& workload, const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    // Written first and for every kind, because the floor plans below are made from this archive.
    // List adds only the tar, Unpack adds the tar, the folder and the plans, and Open and Check
    // need nothing more.
    bool ok = WriteHv3Archive(folder / "archive.hv3", workload.set);
    if (ok && NeedsTar(workload)) {
        ok = WriteTarArchive(folder / "archive.tar", workload.set);
    }
    if (ok && NeedsFolder(workload)) {
        ok = WriteFolder(folder / "files", workload.set) &&
             WriteFloorPlan(folder / "archive.hv3", folder / "floor-plan.txt") &&
             WriteFloorPlan(folder / "archive.hv3", folder / "floor-plan-0.txt", 0, 2) &&
             WriteFloorPlan(folder / "archive.hv3", folder / "floor-plan-1.txt", 1, 2);
    }
    std::fprintf(stderr, "%s: generated in %.1f s\n", workload.description.c_str(), SecondsSince(start));
    return ok;
}

// Two floor processes side by side into `output`, each handed every other entry, each given
// `flag` (none when empty).
Tool TwoFloorProcesses(const char* label, const Options& options, const fs::path& folder, const fs::path& output,
                       const std::string& flag) {
    // The arguments after the script become $0 to $5: floor program, archive, the two plans,
    // output, flag. The second process runs in the foreground, and its status is saved before wait
    // overwrites $?. The shell succeeds only if both processes did, so one failed half counts as a
    // failed run. $5 is left unquoted so that an empty flag disappears instead of reaching the
    // program as an empty argument.
    return {label,
            {"sh", "-c",
             "\"$0\" \"$1\" \"$2\" \"$4\" $5 & first=$!; \"$0\" \"$1\" \"$3\" \"$4\" $5; second=$?; "
             "wait \"$first\" && [ \"$second\" -eq 0 ]",
             (options.tools / "orvane_bench_floor").string(), folder / "archive.hv3", folder / "floor-plan-0.txt",
             folder / "floor-plan-1.txt", output, flag},
            output, output, true};
}

ComparedResult TimeUnpack(const Options& options, const Workload& workload, const fs::path& folder) {
    const fs::path hv3 = folder / "archive.hv3";
    const fs::path tar = folder / "archive.tar";
    const fs::path out = folder / "out";
    // Each row has its own folder under out, which TimeAlternately creates empty before every run;
    // tar's -C needs it to exist, and cp -r needs files to be absent, or it would nest a second
    // copy inside. The fourth value says where the files are expected: orvane's rows use a
    // subfolder called archive, the tar rows the output folder itself. A final true has the
    // warm-up's output compared byte for byte, false by name and size alone.
    const std::vector<Tool> tools = {
        {"orvane unpack -q", {options.orvane, "unpack", "-q", "-o", out / "orvane", hv3},
         out / "orvane", out / "orvane" / "archive", true},
        // What checking the entries' checksums costs: the same unpack without it.
        {kUncheckedLabel, {options.orvane, "unpack", "-q", "--no-verify", "-o", out / "unchecked", hv3},
         out / "unchecked", out / "unchecked" / "archive", true},
        // What the walls cost: the same unpack without them.
        {kNoSandboxLabel, {options.orvane, "--no-sandbox", "unpack", "-q", "-o", out / "unwalled", hv3},
         out / "unwalled", out / "unwalled" / "archive", true},
        {"bsdtar -xf", {"bsdtar", "-xf", tar, "-C", out / "bsdtar"}, out / "bsdtar", out / "bsdtar", false},
        {"tar -xf", {"tar", "-xf", tar, "-C", out / "tar"}, out / "tar", out / "tar", false},
        {"cp -r --reflink=never", {"cp", "-r", "--reflink=never", folder / "files", out / "cp" / "files"},
         out / "cp", out / "cp" / "files", false},
        {kFloorLabel, {(options.tools / "orvane_bench_floor").string(), hv3, folder / "floor-plan.txt", out / "floor"},
         out / "floor", out / "floor", true},
        TwoFloorProcesses(kTwoCoreFloorLabel, options, folder, out / "floor2", ""),
        TwoFloorProcesses(kTwoCoreUnnamedFloorLabel, options, folder, out / "floor2u", "--unnamed"),
    };
    // series keeps the order of tools, so orvane's own row has to stay first in the list above.
    return {workload.key, workload.description, workload.set.files.size(),
            TimeAlternately(tools, options.runs, workload.set)};
}

// Every file read with cat through orvane mount, through archivemount on the equivalent tar, and
// from the unpacked folder. Each mount is made and ended inside its timed run, so the first read
// after mounting is measured; the last row reads through a mount made once beforehand, whose
// page cache the kernel keeps between runs. archivemount is stopped after kArchivemountLimit s.
ComparedResult TimeMountedReads(const Options& options, const Workload& workload, const fs::path& folder) {
    constexpr const char* kArchivemountLimit = "30";
    const fs::path standing = folder / "mnt-standing";
    // The rows below name no output folder, so TimeAlternately creates nothing for them and the
    // mount points must exist beforehand.
    fs::create_directories(folder / "mnt-orvane");
    fs::create_directories(folder / "mnt-tar");
    fs::create_directories(standing);
    // The EXIT trap unmounts whether cat succeeded or not, which leaves the mount point free for
    // the next round. The TERM that timeout sends at the limit becomes exit 1, and that runs the
    // EXIT trap too, so a stopped archivemount is still unmounted.
    const std::vector<Tool> tools = {
        {"orvane mount, cat, unmount",
         {"sh", "-c",
          "trap 'exit 1' TERM INT; trap '\"$0\" unmount \"$2\"' EXIT; "
          "\"$0\" mount \"$1\" \"$2\" && cat -- \"$2\"/* >/dev/null",
          options.orvane, folder / "archive.hv3", folder / "mnt-orvane"},
         {}, {}, false},
        {"archivemount, cat, unmount",
         {"timeout", kArchivemountLimit, "sh", "-c",
          "trap 'exit 1' TERM INT; trap 'fusermount3 -u \"$1\"' EXIT; "
          "archivemount -o readonly \"$0\" \"$1\" && cat -- \"$1\"/* >/dev/null",
          folder / "archive.tar", folder / "mnt-tar"},
         {}, {}, false},
        {"cat of the unpacked folder", {"sh", "-c", "cat -- \"$0\"/* >/dev/null", folder / "files"}, {}, {}, false},
        {"cat through a standing orvane mount", {"sh", "-c", "cat -- \"$0\"/* >/dev/null", standing}, {}, {}, false},
    };
    // Mounted outside the timed runs, so the standing row pays for neither mounting nor
    // unmounting, and the warm-up has already read every file through it before the first measured
    // round.
    RunChild({options.orvane, "mount", (folder / "archive.hv3").string(), standing.string()});
    ComparedResult result{workload.key, workload.description, workload.set.files.size(),
                          TimeAlternately(tools, options.runs, workload.set)};
    // The series is held in result so that this can follow the last run. It must come before main
    // deletes the workload's folder, since an active mount point cannot be removed.
    RunChild({options.orvane, "unmount", standing.string()});
    return result;
}

// Packing the folder the unpack workload generated: orvane pack against bsdtar -cf, each writing
// one archive of the same files.
ComparedResult TimePack(const Options& options, const Workload& workload, const fs::path& folder) {
    const fs::path out = folder / "packed";
    // An empty fourth value means no check of the archive written; a failure shows only in the
    // exit code. bsdtar changes into folder first, so it stores names beginning with files/ and
    // not the whole scratch path.
    const std::vector<Tool> tools = {
        {"orvane pack -q", {options.orvane, "pack", "-q", "-o", out / "orvane" / "files.hv3", folder / "files"},
         out / "orvane", {}, false},
        {"bsdtar -cf", {"bsdtar", "-cf", out / "bsdtar" / "files.tar", "-C", folder, "files"}, out / "bsdtar", {},
         false},
    };
    return {workload.key, workload.description, workload.set.files.size(),
            TimeAlternately(tools, options.runs, workload.set)};
}

// The archive each unpack workload generated, the other way round: orvane convert into a tar and a
// stored ZIP, and orvane pack @ of the tar, each against bsdtar doing the same from the tar.
ComparedResult TimeConvert(const Options& options, const Workload& workload, const fs::path& folder) {
    const fs::path out = folder / "converted";
    const fs::path hv3 = folder / "archive.hv3";
    // bsdtar reads an argument starting with @ as an archive whose entries are to be copied, not
    // as a file to add. The prefix makes this an argument rather than a path, hence the string.
    const std::string tar = "@" + (folder / "archive.tar").string();
    // The two convert rows differ only in the name of the output file. bsdtar's ZIP is told to
    // store, so that no time goes into compression.
    const std::vector<Tool> tools = {
        {kConvertTarLabel, {options.orvane, "convert", "-q", hv3, out / "convert-tar" / "files.tar"}, out / "convert-tar", {},
         false},
        {kBsdtarTarLabel, {"bsdtar", "-cf", out / "bsdtar-tar" / "files.tar", tar}, out / "bsdtar-tar", {}, false},
        {kConvertZipLabel, {options.orvane, "convert", "-q", hv3, out / "convert-zip" / "files.zip"}, out / "convert-zip", {},
         false},
        {kBsdtarZipLabel,
         {"bsdtar", "--format", "zip", "--options", "zip:compression=store", "-cf", out / "bsdtar-zip" / "files.zip", tar},
         out / "bsdtar-zip", {}, false},
        {kPackFromTarLabel, {options.orvane, "pack", "-q", "-o", out / "pack-tar" / "files.hv3", tar}, out / "pack-tar", {},
         false},
    };
    return {workload.key, workload.description, workload.set.files.size(),
            TimeAlternately(tools, options.runs, workload.set)};
}

ComparedResult TimeListing(const Options& options, const Workload& workload, const fs::path& folder) {
    // Reading writes no files, so there is no folder to clear and no output to check. The tar is
    // there because NeedsTar covers the List kind as well.
    const std::vector<Tool> tools = {
        {"orvane list", {options.orvane, "list", folder / "archive.hv3"}, {}, {}, false},
        {"bsdtar -tf", {"bsdtar", "-tf", folder / "archive.tar"}, {}, {}, false},
        {kInfoLabel, {options.orvane, "info", folder / "archive.hv3"}, {}, {}, false},
    };
    return {workload.key, workload.description, workload.set.files.size(),
            TimeAlternately(tools, options.runs, workload.set)};
}

// Everything goes to /dev/null: what is timed is reading (and checking) the archive.
ComparedResult TimeCheck(const Options& options, const Workload& workload, const fs::path& folder) {
    const fs::path hv3 = folder / "archive.hv3";
    // The Check workload holds a single entry, so front() is all of its content, and orvane cat
    // can be set beside a plain cat of the archive file. A file set without entries would break
    // that call.
    const std::vector<Tool> tools = {
        {"orvane test -q", {options.orvane, "test", "-q", hv3}, {}, {}, false},
        {"orvane cat", {options.orvane, "cat", hv3, workload.set.files.front().name}, {}, {}, false},
        {"cat", {"cat", hv3}, {}, {}, false},
        // A small archive listed, with and without the walls: what raising them costs a short run.
        {"orvane list", {options.orvane, "list", hv3}, {}, {}, false},
        {kNoSandboxListLabel, {options.orvane, "--no-sandbox", "list", hv3}, {}, {}, false},
    };
    return {workload.key, workload.description, workload.set.files.size(),
            TimeAlternately(tools, options.runs, workload.set)};
}

// The check workload's archive repaired (it is sound, so the repair is one read and one write),
// against cp of it.
ComparedResult TimeRepair(const Options& options, const Workload& workload, const fs::path& folder) {
    const fs::path out = folder / "repaired";
    const std::vector<Tool> tools = {
        {"orvane repair -q", {options.orvane, "repair", "-q", "-o", out / "orvane" / "fixed.hv3", folder / "archive.hv3"},
         out / "orvane", {}, false},
        {kRepairPeerLabel, {"cp", "--reflink=never", folder / "archive.hv3", out / "cp" / "fixed.hv3"}, out / "cp", {},
         false},
    };
    // The shift by 20 divides by 1 MiB: the default scale's 1073741824 bytes become 1024, the
    // small scale's 67108864 become 64.
    const std::uint64_t bytes = workload.set.files.front().size;
    return {workload.key, "an archive of one entry of " + std::to_string(bytes >> 20) + " MiB", workload.set.files.size(),
            TimeAlternately(tools, options.runs, workload.set)};
}

// The probe prints "result=0 entries=3 rchar=... syscr=... read_bytes=... seconds=...".
OpenResult TimeOpen(const Options& options, const Workload& workload, const fs::path& folder) {
    OpenResult result;
    result.key = workload.key;
    result.description = workload.description;
    result.ok = true;
    const std::vector<std::string> probe = {(options.tools / "orvane_bench_open").string(),
                                            (folder / "archive.hv3").string()};
    // Does its own rounds instead of using TimeAlternately, because the figures come from the line
    // the probe prints and not from timing the process. Round 0 is again the warm-up.
    for (int round = 0; round <= options.runs; ++round) {
        const fs::path text = folder / "probe.txt";
        const ChildRun run = RunChild(probe, text);
        std::ifstream in(text);
        std::string line;
        std::getline(in, line);
        // Fields that sscanf does not reach keep these values. A counter left at -1 loses against
        // the 0 that result starts with, and a code of -1 makes the round count as failed.
        long long rchar = -1;
        long long syscr = -1;
        long long readBytes = -1;
        int code = -1;
        int entries = 0;
        double seconds = 0;
        const bool parsed = std::sscanf(line.c_str(), "result=%d entries=%d rchar=%lld syscr=%lld read_bytes=%lld seconds=%lf",
                                        &code, &entries, &rchar, &syscr, &readBytes, &seconds) == 6;
        // One bad round is enough to make the result not ok for good; later good rounds cannot
        // restore it.
        result.ok = result.ok && parsed && run.exitCode == 0 && code == 0;
        result.entries = entries;
        // The counters and the memory figure keep the highest value of all rounds, warm-up
        // included, while seconds leaves the warm-up out.
        result.rchar = std::max(result.rchar, rchar);
        result.syscr = std::max(result.syscr, syscr);
        result.readBytes = std::max(result.readBytes, readBytes);
        result.maxRssKiB = std::max(result.maxRssKiB, run.maxRssKiB);
        if (round > 0) {
            result.seconds.push_back(seconds);
        }
        std::fprintf(stderr, "  %s: %s\n", round == 0 ? "warm-up" : "run", line.c_str());
    }
    return result;
}

// Google Benchmark's CSV: a header line starting with "name,", then one quoted name per row.
std::vector<MicroRow> RunMicro(const Options& options) {
    const fs::path csv = options.work / "micro.csv";
    const ChildRun run = RunChild({(options.tools / "orvane_bench_micro").string(),
                                   "--benchmark_out=" + csv.string(), "--benchmark_out_format=csv"});
    std::vector<MicroRow> rows;
    // A failure is logged and gives an empty table; main carries on and still writes the page.
    if (run.exitCode != 0) {
        std::fprintf(stderr, "micro-benchmarks exited with %d\n", run.exitCode);
        return rows;
    }
    std::ifstream in(csv);
    bool header = false;
    for (std::string line; std::getline(in, line);) {
        if (!header) {
            // Skips whatever stands before the header, then the header line itself. rfind with
            // position 0 can match only at the start of the line, so it serves as a prefix test.
            header = line.rfind("name,", 0) == 0;
            continue;
        }
        const auto close = line.find('"', 1);
        if (line.empty() || line[0] != '"' || close == std::string::npos) {
            continue;
        }
        MicroRow row;
        row.name = line.substr(1, close - 1);
        std::vector<std::string> fields;
        // For the line "BM_X/8",1000,... the closing quote is at index 7, the name is the 6
        // characters from index 1, and close + 2 = 9 steps over the quote and the comma, so
        // fields[0] is the iteration count.
        std::istringstream rest(line.substr(close + 2));
        // Empty columns stay in the list as empty strings, which keeps the positions fixed:
        // 1000,2,2,ns,,5e6,, leaves fields[4] empty and 5e6 in fields[5].
        for (std::string field; std::getline(rest, field, ',');) {
            fields.push_back(field);
        }
        // iterations, real_time, cpu_time, time_unit, bytes_per_second, items_per_second, ...
        if (fields.size() >= 6 && !fields[4].empty()) {
            // Bytes win when a benchmark reports both rates.
            row.perSecond = std::atof(fields[4].c_str());
            row.unit = "bytes/s";
        } else if (fields.size() >= 6 && !fields[5].empty()) {
            row.perSecond = std::atof(fields[5].c_str());
            row.unit = "entries/s";
        } else {
            // A benchmark with neither rate has nothing to show in a MicroRow and is dropped.
            continue;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// Returns 0 when the checked series succeeded and the page was written, 1 when a workload could
// not be generated, a checked run failed or the page could not be written, and 2 for bad
// arguments.
int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: orvane_bench_run --orvane CLI --tools BENCH_BIN_FOLDER --work SCRATCH "
                     "--report OUTPUT.md [--scale default|small] [--runs N]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    fs::create_directories(options.work);
    RunReport report;
    report.scale = ScaleName(options.scale);
    report.runs = options.runs;
    report.loadBefore = LoadAverage();
    report.machine = GatherMachineInfo(options.work, FirstLineOf(CaptureOutput({options.orvane, "--version"})));

    report.idleRssKiB = RunChild({options.orvane, "--version"}).maxRssKiB;
    bool ok = true;
    // One workload at a time is generated, timed and deleted, so the scratch disk needs room for
    // the largest one and its outputs, not for the sum of them all.
    for (const Workload& workload : Workloads(options.scale)) {
        const fs::path folder = options.work / workload.key;
        if (!Generate(workload, folder)) {
            std::fprintf(stderr, "cannot write the files of %s under %s\n", workload.description.c_str(),
                         folder.c_str());
            return 1;
        }
        switch (workload.kind) {
            case WorkloadKind::Unpack:
                report.unpacks.push_back(TimeUnpack(options, workload, folder));
                report.mountReads.push_back(TimeMountedReads(options, workload, folder));
                report.packs.push_back(TimePack(options, workload, folder));
                report.converts.push_back(TimeConvert(options, workload, folder));
                break;
            case WorkloadKind::List:
                report.listing = TimeListing(options, workload, folder);
                // A separate run of the probe, used only for its peak memory.
                report.listingReaderRssKiB =
                    RunChild({(options.tools / "orvane_bench_open").string(), (folder / "archive.hv3").string()})
                        .maxRssKiB;
                break;
            // Both Open workloads share this kind, and the key alone decides which slot is filled;
            // a third one would overwrite openTable.
            case WorkloadKind::Open:
                (workload.key == "open" ? report.open : report.openTable) = TimeOpen(options, workload, folder);
                break;
            case WorkloadKind::Check:
                report.check = TimeCheck(options, workload, folder);
                report.repair = TimeRepair(options, workload, folder);
                break;
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::fprintf(stderr, "micro-benchmarks\n");
    report.micro = RunMicro(options);
    report.loadAfter = LoadAverage();
    report.totalSeconds = SecondsSince(start);

    // Gathers the series in which every row has to succeed, peers included. The mounted reads are
    // judged separately below.
    std::vector<ComparedResult> compared = report.unpacks;
    compared.insert(compared.end(), report.packs.begin(), report.packs.end());
    compared.insert(compared.end(), report.converts.begin(), report.converts.end());
    if (report.check) {
        compared.push_back(*report.check);
    }
    if (report.repair) {
        compared.push_back(*report.repair);
    }
    for (const ComparedResult& result : compared) {
        for (const ToolSeries& s : result.series) {
            ok = ok && s.failedRuns == 0 && s.checkProblem.empty();
        }
    }
    for (const ComparedResult& result : report.mountReads) {
        ok = ok && result.series[0].failedRuns == 0;  // archivemount may be stopped at its limit
    }
    // The page is written even when ok is already false, so a run with failures still leaves its
    // figures to read.
    std::ofstream page(options.report, std::ios::trunc);
    page << RenderReport(report);
    page.close();
    std::fprintf(stderr, "wrote %s\n", options.report.c_str());
    // close() has flushed the page by now, so a write that failed at the very end, on a full disk
    // for instance, also shows in the stream's state and gives 1.
    return page && ok ? 0 : 1;
}
