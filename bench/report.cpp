// The measured figures of one run, and the Markdown page made from them.
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "stats.h"

namespace orvane::bench {

namespace {

// Compared in KiB against maxRssKiB, so 16 * 1024 = 16384 KiB is 16 MiB, and a peak of exactly
// that passes. The repair and convert rows allow twice this, 32 MiB. The row texts in Targets
// spell out "16 MiB" and "32 MiB" by hand, so changing the value means changing those words too.
constexpr long kRssLimitKiB = 16 * 1024;
// In bytes, compared with the rchar figure of the open run: 65536 passes, 65537 does not. The row
// that uses it has "64 KiB" written into its text.
constexpr long long kOpenReadLimit = 64 * 1024;
constexpr double kOpenTableSeconds = 0.005;  // Open of the many small entries of (b)
constexpr double kInfoSeconds = 0.025;       // orvane info of the listing's archive
// Shared by Targets and MissedNotes, so that a listing judged missed in the table is also the one
// that gets a note.
constexpr double kListAgainstBsdtar = 0.30;

// The format must hold exactly one conversion, for a double. Output longer than 63 characters is
// cut by snprintf, not written past the buffer. Rounding here affects only what is shown: targets
// are judged on the raw number, so a ratio of 1.004 against a limit of 1.0 prints as "1.00x" and
// still counts as missed.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Seconds(double value) {
    return Format("%.3f s", value);
}

std::string Ratio(double value) {
    return Format("%.2fx", value);
}

// Takes KiB, the unit of the maxRssKiB fields. The cast comes before the division so that
// fractions survive: 1536 gives "1.5 MiB", where integer division would give 1.
std::string MiB(long kib) {
    return Format("%.1f MiB", static_cast<double>(kib) / 1024);
}

std::string Verdict(bool met) {
    return met ? "met" : "**missed**";
}

// Matches the label's exact text and returns the first hit, or null when that tool was not
// measured. The pointer leads into result.series, so it holds only as long as that vector is alive
// and unchanged. Labels written out in this file must therefore equal the ones the series were
// recorded under.
const ToolSeries* FindSeries(const ComparedResult& result, const std::string& label) {
    for (const ToolSeries& s : result.series) {
        if (s.label == label) {
            return &s;
        }
    }
    return nullptr;
}

// Median of one tool over median of another in the same run, or 0 when either is missing.
double SeriesRatio(const ComparedResult& result, const std::string& label, const std::string& peer) {
    const ToolSeries* one = FindSeries(result, label);
    const ToolSeries* other = FindSeries(result, peer);
    // The null tests come first because Median(other->seconds) would otherwise go through a null
    // pointer, and the last test keeps the division from having a zero divisor. Returning 0 works
    // as "not measured": callers ask for ratio > 0 before they call a target met. Medians of 0.6 s
    // and 0.5 s give 1.2.
    if (!one || !other || Median(other->seconds) <= 0) {
        return 0;
    }
    return Median(one->seconds) / Median(other->seconds);
}

// Median of orvane over median of the peer, or 0 when either is missing.
double MedianRatio(const ComparedResult& result, const std::string& peer) {
    // Relies on orvane's own series standing first in result.series; only the peer is looked up by
    // label. When the row of interest is not the first one, SeriesRatio has to be used instead.
    const ToolSeries* other = FindSeries(result, peer);
    if (result.series.empty() || !other || Median(other->seconds) <= 0) {
        return 0;
    }
    return Median(result.series[0].seconds) / Median(other->seconds);
}

// Keys are compared exactly and the first match wins. Null means the workload was not part of this
// run, which callers take as a reason to leave its rows out.
const ComparedResult* FindByKey(const std::vector<ComparedResult>& results, const std::string& key) {
    for (const ComparedResult& result : results) {
        if (result.key == key) {
            return &result;
        }
    }
    return nullptr;
}

const ComparedResult* FindUnpack(const RunReport& report, const std::string& key) {
    return FindByKey(report.unpacks, key);
}

// Rows keep the order of result.series, so orvane's row comes first and shows 1.00x against
// itself. A ratio above 1 means orvane was slower than that row's tool.
void ComparisonTable(std::ostringstream& out, const ComparedResult& result) {
    out << "### " << result.description << "\n\n"
        << "| tool | median | fastest - slowest | orvane / tool | peak RSS | failed runs | output |\n"
        << "|---|---:|---:|---:|---:|---:|---|\n";
    for (const ToolSeries& s : result.series) {
        const double ratio = MedianRatio(result, s.label);
        // A ratio of 0 stands for a missing figure and is shown as a dash, not as an impossibly
        // good "0.00x". An empty checkProblem means the output check had nothing to report.
        out << "| " << s.label << " | " << Seconds(Median(s.seconds)) << " | "
            << Format("%.3f", Min(s.seconds)) << " - " << Format("%.3f", Max(s.seconds)) << " | "
            << (ratio > 0 ? Ratio(ratio) : "-") << " | " << MiB(s.maxRssKiB) << " | " << s.failedRuns
            << " | " << (s.checkProblem.empty() ? "as generated" : s.checkProblem) << " |\n";
    }
    // The blank line ends the Markdown table; without it the next heading or paragraph would
    // follow directly on the last row.
    out << "\n";
}

// Takes the verdict ready-made, since the measured text is already rounded and may describe two
// figures at once. The three cells must match the three-column header written at the start of
// Targets.
void TargetRow(std::ostringstream& out, const std::string& target, const std::string& measured, bool met) {
    out << "| " << target << " | " << measured << " | " << Verdict(met) << " |\n";
}

// Each unpack workload's limits against its peers: orvane's median over the peer's, at most `limit`.
struct PeerTarget {
    // Names the workload, as FindUnpack looks it up in report.unpacks.
    const char* key;
    // Must be the exact label of a series in that workload's result; shownAs is the wording
    // readers get in its place.
    const char* peer;
    const char* shownAs;
    // Inclusive upper bound on the ratio of medians. With 1.02, medians of 2.03 s and 2.00 s
    // (1.015) pass, while 2.06 s and 2.00 s (1.03) do not.
    double limit;
};

// Read by both Targets and MissedNotes, so a row added here gets its line in the table and, when
// missed, its explanation, with the same limit in both.
constexpr PeerTarget kPeerTargets[] = {
    {"a", kFloorLabel, "the floor", 1.0},   {"b", kTwoCoreFloorLabel, "the two-core floor", 1.1},
    {"c", kFloorLabel, "the floor", 1.0},   {"a", "bsdtar -xf", "bsdtar", 1.0},
    {"b", "bsdtar -xf", "bsdtar", 1.0},     {"c", "bsdtar -xf", "bsdtar", 1.0},
    {"a", "tar -xf", "GNU tar", 1.0},       {"b", "tar -xf", "GNU tar", 1.0},
    {"c", "tar -xf", "GNU tar", 1.0},       {"a", "cp -r --reflink=never", "cp -r", 1.1},
    // What comparing every entry with its checksum costs, against the same unpack without it.
    {"a", kUncheckedLabel, "orvane unpack --no-verify", 1.05},
    {"b", kUncheckedLabel, "orvane unpack --no-verify", 1.05},
    {"c", kUncheckedLabel, "orvane unpack --no-verify", 1.05},
    // What the walls cost, against the same unpack without them.
    {"a", kNoSandboxLabel, "orvane --no-sandbox unpack", 1.02},
    {"b", kNoSandboxLabel, "orvane --no-sandbox unpack", 1.02},
    {"c", kNoSandboxLabel, "orvane --no-sandbox unpack", 1.02},
};

// Writes one table, going through the report's parts in turn. A part that was not run (an empty
// optional or vector) adds no rows. The exception is the unpack memory row, which is written even
// without any unpack and then shows 0.0 MiB as missed.
void Targets(std::ostringstream& out, const RunReport& report) {
    out << "## Targets\n\n| target | measured | |\n|---|---|---|\n";
    for (const PeerTarget& target : kPeerTargets) {
        // An absent workload is skipped without a trace, but a workload that ran without this peer
        // still gets its row: MedianRatio gives 0, which prints as "0.00x" and fails the ratio > 0
        // test.
        if (const ComparedResult* result = FindUnpack(report, target.key)) {
            const double ratio = MedianRatio(*result, target.peer);
            TargetRow(out, "unpack " + result->description + ": at most " + Ratio(target.limit) + " " + target.shownAs,
                      Ratio(ratio), ratio > 0 && ratio <= target.limit);
        }
    }
    for (const ComparedResult& result : report.mountReads) {
        const double ratio = MedianRatio(result, "archivemount, cat, unmount");
        TargetRow(out, "read " + result.description + " through orvane mount: at most 1.0x archivemount",
                  Ratio(ratio), ratio > 0 && ratio <= 1.0);
        // Only workload "a" has a limit against the plain folder. MissedNotes repeats both the key
        // and the 1.5, so the two places have to change together.
        if (result.key == "a") {
            const double folder = MedianRatio(result, "cat of the unpacked folder");
            TargetRow(out, "read " + result.description + " through orvane mount: at most 1.5x the unpacked folder",
                      Ratio(folder), folder > 0 && folder <= 1.5);
        }
    }
    long unpackPeak = 0;
    for (const ComparedResult& result : report.unpacks) {
        // The highest peak over the workloads, taken from orvane's own series only. The
        // conditional mixes an int 0 with a long and so yields a long, which std::max needs to
        // match unpackPeak. If nothing was measured the peak stays 0 and the row below is missed.
        unpackPeak = std::max(unpackPeak, result.series.empty() ? 0 : result.series[0].maxRssKiB);
    }
    TargetRow(out, "peak memory of orvane unpack at most 16 MiB on (a), (b) and (c)",
              MiB(unpackPeak) + " at most", unpackPeak > 0 && unpackPeak <= kRssLimitKiB);
    if (report.listing) {
        // series[0] is read without a test for emptiness, so a listing that is present must hold
        // at least orvane's series, in first place.
        const long peak = report.listing->series[0].maxRssKiB;
        TargetRow(out, "peak memory of orvane list at most 16 MiB, " + report.listing->description,
                  MiB(peak) + " (reader alone: " + MiB(report.listingReaderRssKiB) + ")",
                  peak > 0 && peak <= kRssLimitKiB);
    }
    if (report.open) {
        TargetRow(out, "peak memory at most 16 MiB, " + report.open->description, MiB(report.open->maxRssKiB),
                  report.open->maxRssKiB > 0 && report.open->maxRssKiB <= kRssLimitKiB);
    }
    const ComparedResult* a = FindUnpack(report, "a");
    const ComparedResult* b = FindUnpack(report, "b");
    if (a && b) {
        const long big = a->series[0].maxRssKiB;
        const long small = b->series[0].maxRssKiB;
        // Allows 1024 KiB, that is 1 MiB, of noise between the two peaks. With 8200 KiB for (b),
        // 9224 KiB for (a) still passes and 9225 KiB does not. The test is one-sided: a lower peak
        // for (a) is fine.
        TargetRow(out, "peak memory does not grow with the size of an entry",
                  MiB(big) + " for (a) against " + MiB(small) + " for (b)", big <= small + 1024);
    }
    if (report.listing) {
        const double ratio = MedianRatio(*report.listing, "bsdtar -tf");
        TargetRow(out, report.listing->description + ": at most " + Ratio(kListAgainstBsdtar) + " bsdtar -tf",
                  Ratio(ratio), ratio > 0 && ratio <= kListAgainstBsdtar);
        // The info command is timed as one more series of the listing workload but judged by
        // seconds, not by a ratio. Failed runs rule the target out, because a command that gives
        // up early could otherwise pass for a fast one.
        if (const ToolSeries* info = FindSeries(*report.listing, kInfoLabel)) {
            const double seconds = Median(info->seconds);
            TargetRow(out, "orvane info, " + report.listing->description + ": at most " +
                               Format("%.3f s", kInfoSeconds),
                      Format("%.3f s", seconds), info->failedRuns == 0 && seconds > 0 && seconds <= kInfoSeconds);
        }
    }
    if (report.openTable) {
        const double seconds = Median(report.openTable->seconds);
        // Four decimals, since the limit is only 5 ms: with three, a miss at 0.0054 s would be
        // shown as 0.005 s and look as if it met the limit. A failed open cannot meet the target,
        // however quick it was.
        TargetRow(out, report.openTable->description + ": at most " + Format("%.3f s", kOpenTableSeconds),
                  Format("%.4f s", seconds), report.openTable->ok && seconds <= kOpenTableSeconds);
    }
    if (report.check) {
        // orvane list of the check's one-entry archive, with its walls, against the same without them.
        const ToolSeries* walled = FindSeries(*report.check, "orvane list");
        const ToolSeries* unwalled = FindSeries(*report.check, kNoSandboxListLabel);
        // Neither of these two series is the first of the check workload, so MedianRatio does not
        // fit. As elsewhere, a missing series or a zero divisor gives 0 and the row counts as
        // missed.
        const double ratio = walled != nullptr && unwalled != nullptr && Median(unwalled->seconds) > 0
                                 ? Median(walled->seconds) / Median(unwalled->seconds)
                                 : 0;
        TargetRow(out, "orvane list of an archive of one entry: at most 1.05x orvane --no-sandbox list", Ratio(ratio),
                  ratio > 0 && ratio <= 1.05);
    }
    if (report.check) {
        // Each of orvane's two commands against cat: test -q is the table's first row.
        const double testRatio = MedianRatio(*report.check, "cat");
        const ToolSeries* cat = FindSeries(*report.check, "cat");
        const ToolSeries* orvaneCat = FindSeries(*report.check, "orvane cat");
        const double catRatio = cat != nullptr && orvaneCat != nullptr && Median(cat->seconds) > 0
                                    ? Median(orvaneCat->seconds) / Median(cat->seconds)
                                    : 0;
        // One row for two commands, met only if both ratios are within the limit: 1.20x and 1.60x
        // together are a miss. A missing figure for either one has the same effect.
        TargetRow(out, "orvane test -q and orvane cat, " + report.check->description +
                           ": each at most 1.5x cat of the archive",
                  Ratio(testRatio) + " and " + Ratio(catRatio),
                  testRatio > 0 && testRatio <= 1.5 && catRatio > 0 && catRatio <= 1.5);
        long peak = 0;
        for (const ToolSeries& s : report.check->series) {
            // cat is the peer, so its memory must not count towards orvane's peak. Every other
            // series of the check workload does count.
            if (s.label != "cat") {
                peak = std::max(peak, s.maxRssKiB);
            }
        }
        TargetRow(out, "peak memory of orvane test and orvane cat at most 16 MiB, " + report.check->description,
                  MiB(peak) + " at most", peak > 0 && peak <= kRssLimitKiB);
    }
    if (report.repair) {
        // A repair reads, checks and writes the whole archive: against a copy of it by cp.
        const double ratio = MedianRatio(*report.repair, kRepairPeerLabel);
        TargetRow(out, "orvane repair of " + report.repair->description + ": at most 1.5x cp", Ratio(ratio),
                  ratio > 0 && ratio <= 1.5);
        const long peak = report.repair->series.front().maxRssKiB;
        TargetRow(out, "peak memory of orvane repair at most 32 MiB, " + report.repair->description, MiB(peak),
                  peak > 0 && peak <= 2 * kRssLimitKiB);
    }
    // The bsdtar label here is the same literal that MissedNotes uses for its packing notes; a
    // renamed series has to be followed in both places.
    for (const ComparedResult& result : report.packs) {
        const double ratio = MedianRatio(result, "bsdtar -cf");
        TargetRow(out, "pack " + result.description + ": at most 1.0x bsdtar -cf", Ratio(ratio),
                  ratio > 0 && ratio <= 1.0);
    }
    for (const ComparedResult& result : report.converts) {
        const struct {
            const char* label;
            const char* peer;
            const char* what;
        } pairs[] = {{kConvertTarLabel, kBsdtarTarLabel, "convert to .tar"},
                     {kConvertZipLabel, kBsdtarZipLabel, "convert to a stored .zip"},
                     {kPackFromTarLabel, kBsdtarTarLabel, "pack @in.tar"}};
        for (const auto& pair : pairs) {
            const double ratio = SeriesRatio(result, pair.label, pair.peer);
            TargetRow(out, std::string(pair.what) + ", " + result.description + ": at most 1.2x " + pair.peer,
                      Ratio(ratio), ratio > 0 && ratio <= 1.2);
        }
        long peak = 0;
        // Only orvane's three commands are looked at, which keeps bsdtar's memory out of the peak.
        // A command that was not measured is skipped; if none was, the peak stays 0 and the target
        // is missed.
        for (const char* label : {kConvertTarLabel, kConvertZipLabel, kPackFromTarLabel}) {
            if (const ToolSeries* s = FindSeries(result, label)) {
                peak = std::max(peak, s->maxRssKiB);
            }
        }
        TargetRow(out, "peak memory of orvane convert and pack @ at most 32 MiB, " + result.description,
                  MiB(peak) + " at most", peak > 0 && peak <= 2 * kRssLimitKiB);
    }
    // Packing keeps a table row per file until the end, so its memory follows the number of
    // files; what must stay bounded is the copy of a file's data, whatever the file's size.
    const ComparedResult* bigPack = FindByKey(report.packs, "a");
    const ComparedResult* mediumPack = FindByKey(report.packs, "c");
    // Both packing rows below depend on both workloads: without "c", the 16 MiB row for "a" is
    // left out as well.
    if (bigPack && mediumPack) {
        const long big = bigPack->series[0].maxRssKiB;
        const long medium = mediumPack->series[0].maxRssKiB;
        TargetRow(out, "peak memory of orvane pack at most 16 MiB, " + bigPack->description, MiB(big),
                  big > 0 && big <= kRssLimitKiB);
        TargetRow(out, "peak memory of orvane pack does not grow with the size of a file",
                  MiB(big) + " for (a) against " + MiB(medium) + " for (c)", big <= medium + 1024);
    }
    if (report.open) {
        // The ok test matters because an Open that fails early may have read very little, which
        // would otherwise look like a good result.
        TargetRow(out, report.open->description + ": reads at most 64 KiB",
                  std::to_string(report.open->rchar) + " bytes",
                  report.open->ok && report.open->rchar <= kOpenReadLimit);
    }
    out << "\n";
}

// Figures that explain a miss, measured in the same run. Emitted only for targets missed.
void MissedNotes(std::ostringstream& out, const RunReport& report) {
    // Notes are gathered apart from the page so that the section heading can be left out when
    // there is nothing to explain.
    std::ostringstream notes;
    auto ratioNote = [&](const ComparedResult& result, const std::string& peer, double limit) {
        const double ratio = MedianRatio(result, peer);
        const ToolSeries* other = FindSeries(result, peer);
        // Uses the same inclusive limit as Targets. A peer that was not measured has ratio 0 and
        // returns here, so its row in the table says missed but no note follows.
        if (ratio <= limit || !other) {
            return;
        }
        // Tells a steady cost from noise by comparing the fastest runs. With a limit of 1.1,
        // medians of 1.20 s and 1.00 s miss it; if the fastest runs were 1.00 s and 0.95 s, best
        // is about 1.05 and the note blames the spread. Had best also been above 1.1, it would say
        // that even the fastest runs miss.
        const double best = Min(result.series[0].seconds) / Min(other->seconds);
        notes << "- " << result.description << " against " << peer << ": medians " << Seconds(Median(result.series[0].seconds))
              << " and " << Seconds(Median(other->seconds)) << " (" << Ratio(ratio) << "); fastest runs "
              << Seconds(Min(result.series[0].seconds)) << " and " << Seconds(Min(other->seconds)) << " ("
              << Ratio(best) << "); slowest runs " << Seconds(Max(result.series[0].seconds)) << " and "
              << Seconds(Max(other->seconds)) << ". "
              << (best <= limit ? "The fastest runs meet the target: the gap lies in the spread between runs "
                                  "on the shared machine (load above), not in a steady cost."
                                : "Even the fastest runs miss the target.")
              << "\n";
    };
    // What a miss of the two-core floor is made of: the one-step naming that whole-or-absent files
    // need, measured on the floor's own calls, and orvane's work on top of it.
    auto unnamedFloorNote = [&](const ComparedResult& result, double limit) {
        const ToolSeries* floor = FindSeries(result, kTwoCoreFloorLabel);
        const ToolSeries* unnamed = FindSeries(result, kTwoCoreUnnamedFloorLabel);
        // Needs three series: orvane's, the floor and the unnamed floor. It returns quietly when
        // the target is met or when one of the two floors is missing.
        if (MedianRatio(result, kTwoCoreFloorLabel) <= limit || !floor || !unnamed || Median(floor->seconds) <= 0) {
            return;
        }
        // Share of the miss due to naming alone. A floor of 0.50 s and an unnamed floor of 0.60 s
        // give 1.20x, which already exceeds a limit of 1.1; orvane at 0.66 s is then only 1.10x
        // against the unnamed row.
        const double step = Median(unnamed->seconds) / Median(floor->seconds);
        notes << "- " << result.description << ": the two-core floor with each file unnamed until whole, as "
              << "orvane writes them, took " << Seconds(Median(unnamed->seconds)) << " (" << Ratio(step)
              << " the two-core floor's " << Seconds(Median(floor->seconds)) << "): the naming step alone "
              << (step > limit ? "exceeds" : "stays within") << " the target's " << Ratio(limit)
              << ". orvane against that row: " << Ratio(MedianRatio(result, kTwoCoreUnnamedFloorLabel)) << ".\n";
    };
    for (const PeerTarget& target : kPeerTargets) {
        if (const ComparedResult* result = FindUnpack(report, target.key)) {
            ratioNote(*result, target.peer, target.limit);
            // Converted to std::string so that the text is compared; == on two C strings would
            // compare their addresses.
            if (std::string(target.peer) == kTwoCoreFloorLabel) {
                unnamedFloorNote(*result, target.limit);
            }
        }
    }
    for (const ComparedResult& result : report.packs) {
        ratioNote(result, "bsdtar -cf", 1.0);
    }
    if (report.listing) {
        ratioNote(*report.listing, "bsdtar -tf", kListAgainstBsdtar);
        const long peak = report.listing->series[0].maxRssKiB;
        const long reader = report.listingReaderRssKiB;
        const long idle = report.idleRssKiB;
        const std::size_t entries = report.listing->entries;
        // The breakdown follows only when the memory limit is missed, and entries > 0 guards the
        // division below.
        if (peak > kRssLimitKiB && entries > 0) {
            // Splits the peak by subtraction. With idle 4096 KiB, reader 14336 KiB, peak 20480 KiB
            // and 100000 entries, the table takes 10240 KiB (10.0 MiB, or 10240 * 1024 / 100000 =
            // 104 bytes an entry) and the text the remaining 6144 KiB (6.0 MiB). The count is cast
            // to long to keep the division signed: left as size_t, a reader figure below idle
            // would turn into a huge number.
            notes << "- " << report.listing->description << ": orvane list peaked at " << MiB(peak)
                  << "; the reader alone (Open, then exit) at " << MiB(reader) << "; a run of `orvane --version` at "
                  << MiB(idle) << ". So the file table takes " << MiB(reader - idle) << " (about "
                  << (reader - idle) * 1024 / static_cast<long>(entries)
                  << " bytes an entry, counting the table's growth) and the listing's text the other "
                  << MiB(peak - reader)
                  << ": `orvane list` builds its whole listing in one string before it writes it. Writing "
                     "the listing line by line would remove that part. The file table grows with the "
                     "number of entries, never with their size.\n";
        }
    }
    for (const ComparedResult& result : report.mountReads) {
        const ToolSeries* folder = FindSeries(result, "cat of the unpacked folder");
        const ToolSeries* standing = FindSeries(result, "cat through a standing orvane mount");
        const double ratio = MedianRatio(result, "cat of the unpacked folder");
        // The standing mount is required as well as the folder, because the note separates the
        // cost of mounting and first reading from that of reading again through a mount already in
        // place.
        if (result.key != "a" || ratio <= 1.5 || !folder || !standing) {
            continue;
        }
        notes << "- " << result.description << " through orvane mount against the unpacked folder: "
              << Seconds(Median(result.series[0].seconds)) << " to mount, read and unmount, "
              << Seconds(Median(standing->seconds)) << " to read again through a standing mount, "
              << Seconds(Median(folder->seconds)) << " to read the folder. A first read through FUSE "
                 "copies each byte twice (the archive's pages, spliced into the reply, into the "
                 "mount's page cache, and from there to cat) where the folder needs one copy, and "
                 "pays a round trip to the serving process per read-ahead window of the kernel "
                 "(128 KiB); pages already in the mount's cache still read slower than the "
                 "folder's (the standing mount); the mount and unmount add the rest.\n";
    }
    if (!notes.str().empty()) {
        out << "## Where a target is missed\n\n" << notes.str() << "\n";
    }
}

void Machine(std::ostringstream& out, const RunReport& report) {
    const MachineInfo& m = report.machine;
    // Markdown tables need a header row, so an empty one is written to get a plain two-column list
    // of names and values.
    out << "## Machine and run\n\n| | |\n|---|---|\n"
        << "| date | " << m.dateUtc << " |\n"
        << "| CPU | " << m.cpu << ", " << m.cores << " cores online |\n"
        << "| memory | " << m.memory << " |\n"
        << "| kernel | " << m.kernel << " |\n"
        << "| file system of the workloads | " << m.filesystem << " |\n"
        << "| commit | " << m.commit << " |\n";
    for (const auto& [tool, version] : m.toolVersions) {
        out << "| " << tool << " | " << version << " |\n";
    }
    // report.runs is printed as the number of measured runs, with the warm-up round named
    // separately and not included in it.
    out << "| scale | " << report.scale << ", " << report.runs << " measured runs per tool after one warm-up |\n"
        << "| load average (1, 5, 15 min) | " << report.loadBefore << " before; " << report.loadAfter
        << " after |\n"
        << "| whole run | " << Format("%.0f s", report.totalSeconds) << " |\n\n";
}

// Serves both open workloads, with the heading taken from the description. The figures are printed
// even when the open failed, so the result row has to be read first.
void OpenSection(std::ostringstream& out, const OpenResult& open) {
    out << "## " << open.description << "\n\n"
        << "| | |\n|---|---|\n"
        << "| result | " << (open.ok ? "opened" : "**failed**") << ", " << open.entries << " entries |\n"
        << "| bytes read (rchar) | " << open.rchar << " |\n"
        << "| read calls (syscr) | " << open.syscr << " |\n"
        << "| bytes from the device (read_bytes) | " << open.readBytes << " |\n"
        << "| median time | " << Format("%.6f s", Median(open.seconds)) << " |\n"
        << "| peak RSS | " << MiB(open.maxRssKiB) << " |\n\n"
        << "rchar counts what the reads asked the kernel for, whether or not it came from the page "
           "cache; read_bytes counts what the device delivered (0 when the archive is cached, and "
           "otherwise shaped by the kernel's readahead).\n\n";
}

void Micro(std::ostringstream& out, const std::vector<MicroRow>& rows) {
    out << "## Micro-benchmarks (Google Benchmark)\n\n| benchmark | rate |\n|---|---:|\n";
    for (const MicroRow& row : rows) {
        // The unit decides both scale and wording: bytes/s is divided by 1048576, so 2147483648
        // shows as "2048 MiB/s". Any other unit is printed unscaled as entries/s, so a benchmark
        // with a third kind of unit needs its own case here.
        const bool bytes = row.unit == "bytes/s";
        out << "| " << row.name << " | "
            << (bytes ? Format("%.0f MiB/s", row.perSecond / (1024 * 1024))
                      : Format("%.0f entries/s", row.perSecond))
            << " |\n";
    }
    // Fixed text that names two benchmarks, whatever rows were passed in; renaming or changing one
    // of them means editing this paragraph.
    out << "\nBM_ChunkWalk opens an archive of the given entries (the walk reads every FINF chunk's "
           "attributes and passes over every FILE chunk's data); BM_EntryCopy extracts one entry of "
           "the given size again and again, each time to a new file (the previous one is removed outside the "
           "timing).\n\n";
}

// Nothing here comes from the report: the text describes the harness as it is meant to run, so a
// change to the order of runs, the output checks, the memory measure or the floor program has to
// be carried over by hand.
void Method(std::ostringstream& out) {
    out << "## How it is measured\n\n"
           "- One generator writes each workload's files three ways: an HV3 archive, an uncompressed "
           "ustar archive and a plain folder, with the same names and the same pseudo-random bytes.\n"
           "- The tools run alternately, each round starting with a different tool; the first round "
           "is a warm-up that also fills the page cache and whose output is checked against the "
           "generated files (orvane's byte for byte, the peers' by name and size).\n"
           "- Output goes to a fresh folder on the same file system; it is removed and `sync` is run "
           "after every run, outside the timing, so no run pays for an earlier one's write-back.\n"
           "- Times are wall-clock, from fork to exit. Peak memory is the program's own high-water mark (VmHWM), read as it exits; ru_maxrss would carry over the harness's own peak.\n"
           "- Listing output goes to /dev/null for both tools; so does the output of orvane test, "
           "orvane cat and cat.\n"
           "- Packing: `orvane pack -q -o` and `bsdtar -cf` each write one archive of the generated "
           "folder into a fresh folder; the archives are not checked here (the tests do that).\n"
           "- The floor is `orvane_bench_floor` (bench/floor_main.cpp): handed every entry's data offset, size "
           "and name in advance (read from a plan file at start), it only does openat(O_CREAT|O_TRUNC), "
           "copy_file_range and close per file, on one thread: no parsing, no checks. The ratio to it "
           "shows what orvane's own work costs. The two-core floor runs two of them side by side into one "
           "folder, each handed every other entry: the machine's own limit for many small files, which "
           "orvane's threads can reach and a single thread cannot.\n"
           "- Output files are written without a name and linked to it once whole (docs/robustness.md, "
           "\"Whole or absent\"): per file `openat(O_TMPFILE)`, the writes and `linkat`, where the floor has "
           "one `openat(O_CREAT)`; on a file system whose close can report a deferred write error (NFS, "
           "FUSE) also a `dup` and `close` of the descriptor before the link. What that step costs by "
           "itself is measured at the end of this page (\"Giving each small file its name in one step\").\n"
           "\n";
}

}  // namespace

// Builds the page in memory and returns it; writing it to a file is left to the caller. Verdicts
// and their explanations come first, then the machine, then the tables they were drawn from, and
// the method last. Sections whose workload did not run are left out, heading included, except for
// "Unpacking", whose heading is written regardless.
std::string RenderReport(const RunReport& report) {
    std::ostringstream out;
    // The command line shown is the one that reproduces this page: the default scale needs no
    // option, while any other is spelled out as --scale.
    out << "# Performance\n\n"
        << "Written by `tools/bench.sh" << (report.scale == "default" ? "" : " --scale " + report.scale)
        << "` from the figures it measured; rerun it rather than editing this page.\n\n";
    Targets(out, report);
    MissedNotes(out, report);
    Machine(out, report);
    out << "## Unpacking\n\n";
    for (const ComparedResult& result : report.unpacks) {
        ComparisonTable(out, result);
    }
    if (!report.mountReads.empty()) {
        // The prose speaks of "the first two rows" and "the last row", and ComparisonTable prints
        // the series in the order they were recorded, so reordering the mount series would make
        // this paragraph wrong.
        out << "## Reading through orvane mount\n\n"
               "Every file read once with `cat` to /dev/null. The first two rows mount, read and "
               "unmount inside each timed run; archivemount runs are stopped after 30 s (counted "
               "as failed runs, and as 30 s). The last row reads through one orvane mount made "
               "before the series, whose pages the kernel keeps (`keep_cache`).\n\n";
        for (const ComparedResult& result : report.mountReads) {
            ComparisonTable(out, result);
        }
    }
    if (!report.packs.empty()) {
        out << "## Packing\n\nThe folder each unpack workload generated, packed into one archive.\n\n";
        for (const ComparedResult& result : report.packs) {
            ComparisonTable(out, result);
        }
    }
    if (!report.converts.empty()) {
        out << "## Converting\n\nEach unpack workload's archive written as a tar and as a stored ZIP by orvane convert, "
               "and its tar packed by orvane pack @, against bsdtar writing the same from the tar.\n\n";
        for (const ComparedResult& result : report.converts) {
            ComparisonTable(out, result);
        }
    }
    if (report.listing) {
        out << "## Listing\n\n";
        ComparisonTable(out, *report.listing);
    }
    // Loops over pointers to the two optionals, which avoids copying their results. The first *
    // reaches the optional, to test whether it holds anything, and the second reaches the
    // OpenResult inside.
    for (const std::optional<OpenResult>* open : {&report.open, &report.openTable}) {
        if (*open) {
            OpenSection(out, **open);
        }
    }
    if (report.check) {
        out << "## Checking and cat\n\n";
        ComparisonTable(out, *report.check);
    }
    if (report.repair) {
        out << "## Repairing\n\nThe checking workload's archive made anew by orvane repair, against a copy of it.\n\n";
        ComparisonTable(out, *report.repair);
    }
    if (!report.micro.empty()) {
        Micro(out, report.micro);
    }
    Method(out);
    return out.str();
}

}  // namespace orvane::bench
