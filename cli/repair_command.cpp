// orvane repair: a damaged or cut archive made into a new, sound one.
#include "repair_command.h"

#include <cstdio>
#include <filesystem>

#include "archive_cut.h"
#include "archive_path.h"
#include "console_output.h"
#include "diagnostics.h"
#include "exit_codes.h"
#include "interrupt.h"
#include "messages.h"
#include "native_path.h"
#include "progress_bar.h"
#include "repair_archive.h"
#include "usage_check.h"
#include "walls.h"

namespace orvane::cli {

namespace {

namespace fs = std::filesystem;

// -o as given, else ARCHIVE.repaired.hv3 beside the archive ("book.hv3" gives
// "book.repaired.hv3"; "book.hv3.part" gives "book.hv3.part.repaired.hv3").
fs::path RepairedPath(const fs::path& archive, const std::optional<std::string>& output) {
    if (output) {
        return platform::PathFromUtf8(*output);
    }
    std::string name = archive.filename().string();
    if (pack::EndsInArchiveExtension(archive)) {
        // Drops the four characters of ".hv3", which the check above has found at the end.
        name.resize(name.size() - 4);
    }
    return archive.parent_path() / (name + ".repaired.hv3");
}

// A usage problem of repair on stderr: its status.
int RefuseUsage(const std::string& problem) {
    platform::WriteText(stderr, UsageProblemLines({"repair", problem}));
    return report::kExitUsage;
}

// The entries left out or kept damaged, named as test names them; true when there was any.
bool ReportFindings(const std::string& archive, const CHv3Reader& reader, const pack::RepairFindings& findings,
                    bool keepDamaged, const fs::path& repaired) {
    // Has a value only for an archive cut short. Entries lost to the cut get no line of their own
    // below, but they still count in `leftOut`.
    const std::optional<CutSummary> cut = SummarizeCut(reader);
    for (const EntryOutcome& outcome : findings.unreadable) {
        const EntryOutcome explained = cut ? ExplainedByCut(outcome, *cut) : outcome;
        if (!cut || !LostToCut(explained, *cut)) {  // those the cut's line counted
            report::PrintEntryProblem(stderr, archive, explained);
        }
    }
    for (const ChecksumMismatch& mismatch : findings.damaged) {
        report::PrintChecksumMismatch(stderr, archive, mismatch);
    }
    const std::string shown = platform::Utf8FromPath(repaired);
    const std::size_t damaged = findings.damaged.size();
    // Damaged entries count as left out unless they were kept. With 2 unreadable and 3 damaged,
    // the line says 5 left out; with --keep-damaged it says 2 left out, and a second line says 3
    // kept.
    const std::size_t leftOut = findings.unreadable.size() + (keepDamaged ? 0 : damaged);
    if (leftOut > 0) {
        report::PrintProblem(stderr, Fill(P_("{count} entry left out", "{count} entries left out", leftOut),
                                          {{"count", std::to_string(leftOut)}}),
                             shown);
    }
    if (keepDamaged && damaged > 0) {
        report::PrintProblem(stderr, Fill(P_("{count} damaged entry kept as it is", "{count} damaged entries kept as they are", damaged),
                                          {{"count", std::to_string(damaged)}}),
                             shown);
    }
    // A cut alone is enough, even when no entry was lost or damaged.
    return cut || leftOut > 0 || damaged > 0;
}

}  // namespace

// Both paths are settled and checked before the process is confined to them, and the archive is
// opened only after that. A repaired archive that lacks or keeps damaged entries is still written,
// but the command ends with a warning.
int RunRepair(const RepairArguments& arguments) {
    const platform::InterruptCatcher interrupt;
    const std::optional<NativeString> archivePath = open::AbsoluteArchivePath(arguments.archive);
    if (!archivePath) {
        open::ReportUnusablePath(arguments.archive);
        return report::kExitWarning;
    }
    const fs::path archive(*archivePath);
    // Named in lines as typed ("book.repaired.hv3" for "book.hv3"), written at its absolute path.
    const fs::path shown = RepairedPath(platform::PathFromUtf8(arguments.archive), arguments.output);
    const fs::path repaired = fs::absolute(shown);
    if (!pack::EndsInArchiveExtension(repaired)) {
        return RefuseUsage(Fill(_("the archive's name must end in .hv3, the only archives unpack opens: {archive}"),
                                 {{"archive", platform::Utf8FromPath(shown)}}));
    }
    std::error_code error;
    // Compares the files themselves, not their names, so another spelling or a link to the same
    // archive is refused too. Usually the new archive does not exist yet; the call then returns
    // false and the work goes on, which is why `error` is not looked at.
    if (fs::equivalent(archive, repaired, error)) {
        return RefuseUsage(Fill(_("the repaired archive cannot be written over the archive itself: {archive}"),
                                 {{"archive", platform::Utf8FromPath(shown)}}));
    }
    ConfineRepair(archive, repaired);
    CHv3Reader reader;
    if (!open::OpenArchiveArgument(arguments.archive, reader)) {
        return report::kExitWarning;
    }

    progress::ProgressBar progress(stderr, !arguments.quiet && platform::IsTerminal(stderr));
    pack::PackHooks hooks;
    hooks.start = [&](std::uint64_t total) { progress.Start(repaired.filename().string(), total); };
    hooks.advance = [&](std::size_t bytes) { progress.Advance(bytes); };
    // Lets an interrupt stop the repair from within; RepairArchive then returns Stopped, and the
    // signal is acted on below, once the bar is gone.
    hooks.stop = &interrupt.StopRequest();
    pack::RepairFindings findings;
    pack::PackProblem problem;
    const pack::PackEnd end = pack::RepairArchive(reader, repaired, {arguments.keepDamaged}, hooks, findings, problem);
    // Puts the path back into the words the user typed. An empty one stands for the archive being
    // read, and the absolute path of the new archive becomes its shown form:
    // /data/book.repaired.hv3 is told as book.repaired.hv3 when book.hv3 was typed in /data. Other
    // paths stay as they are.
    problem.path = problem.path.empty() ? arguments.archive : problem.path == repaired.native() ? shown.string() : problem.path;
    // Has to precede the messages below, or they would be printed onto the bar's line.
    progress.Finish();
    if (end == pack::PackEnd::Stopped) {
        interrupt.EndBySignal();
    }
    if (end == pack::PackEnd::Failed) {
        report::PrintProblem(stderr, problem.reason, problem.path);
        return report::kExitWarning;
    }
    return ReportFindings(arguments.archive, reader, findings, arguments.keepDamaged, shown) ? report::kExitWarning
                                                                                                : report::kExitClean;
}

}  // namespace orvane::cli
