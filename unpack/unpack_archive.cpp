// The unpack driver: one archive path in, a folder of extracted files out.
#include "unpack_archive.h"

#include <algorithm>

#include "archive_checks.h"
#include "entry_folders.h"
#include "entry_selection.h"
#include "entry_workers.h"
#include "extraction_plan.h"
#include "hv3_reader.h"

namespace orvane {

// Takes one archive through a fixed order: split the path, open and check the archive, plan the
// entries, make the output folder, extract, then report what is left over. Each stage that fails
// or is stopped returns at once, so later stages can rely on the earlier ones. The plan, the
// checksum judge and the settings are built here and handed to ExtractEntries, and outcomes reach
// the host through `platform`.
void UnpackHv3(NativeString path, UnpackPlatform& platform, const UnpackOptions& options) {
    const std::optional<PathPieces> pieces = SplitArchivePath(path);
    if (!pieces) {
        return;
    }
    CHv3Reader reader;
    const CutArchives cut = options.salvageCut ? CutArchives::Salvage : CutArchives::Refuse;
    const ArchiveNames names = options.outputFolder ? ArchiveNames::ByContent : ArchiveNames::ByExtension;
    if (const std::optional<ArchiveRefusal> refusal = OpenArchive(path, *pieces, reader, cut, names)) {
        platform.ShowRefusal(refusal->warning, path, refusal->reason, refusal->cause);
        return;
    }
    if (const std::optional<CutSummary> summary = SummarizeCut(reader)) {
        platform.OnArchiveCut(*summary);
    }

    // Asked before the folder is created, so a stop requested by now leaves no new output folder
    // behind.
    if (StopRequested(options.stopRequested)) {
        return;
    }
    // The stem starts with its own separator, so plain joining is enough: "/a/b.hv3" splits into
    // "/a" and "/b" and gives "/a/b", or "/out/b" with "/out" as outputParent.
    const NativeString outputFolder =
        options.outputFolder   ? options.outputFolder->native()
        : options.outputParent ? options.outputParent->native() + pieces->stem
                               : pieces->folder + pieces->stem;
    EntrySelection selection(options.includes, options.excludes);
    const unsigned workers = ResolveWorkers(options.workers);
    // Planned before the folder is made, because the failure report below counts its entries from
    // `plan.chosen`.
    const ExtractionPlan plan = PlanExtraction(reader.Entries(), selection, workers);
    // Without its folder no entry can be written: one report for the archive, not one each.
    if (const std::error_code error = UsableFolder(outputFolder, platform.CreateFolder(outputFolder))) {
        ArchiveFailure failure;
        failure.problem = ArchiveProblem::OutputFolderNotCreated;
        failure.osError = error;
        failure.folder = outputFolder;
        failure.entries = static_cast<std::uint32_t>(std::count(plan.chosen.begin(), plan.chosen.end(), true));
        // Nothing has been extracted yet, so every chosen entry counts as not written.
        failure.notWritten = failure.entries;
        platform.OnArchiveFailed(failure);
        return;
    }

    platform.OnArchiveOpened(plan.declaredBytes);
    const ExtractMode mode{.keepExisting = options.keepOldFiles, .entryTime = options.keepTimes};
    ArchiveFailure failure;
    ChecksumJudge judge(reader.Crc32Marked() || options.assumeCrc32);
    const ChecksumUpdate checksum = platform.Checksum();
    // `settings` holds only the address of `judge`, which must outlive the extraction and is read
    // again afterwards to settle mismatches. When the platform gives no checksum function, no
    // judge is passed.
    const ExtractionSettings settings{workers, mode, options.stopRequested, checksum, checksum ? &judge : nullptr};
    switch (ExtractEntries(reader, outputFolder, plan, settings, platform, failure)) {
    case ExtractionEnd::Stopped:
        return;  // an interrupted unpack reports nothing more
    case ExtractionEnd::Failed:
        platform.OnArchiveFailed(failure);
        return;
    case ExtractionEnd::Complete:
        break;
    }
    // Mismatches still waiting for a proof that the entries written did not give.
    for (const ChecksumMismatch& mismatch : SettleChecksums(reader, checksum, judge)) {
        platform.OnChecksumMismatch(mismatch);
    }
    // Reached only after a complete extraction; a stopped or failed one has returned above without
    // naming unmatched patterns.
    for (const std::u16string& pattern : selection.UnmatchedIncludes()) {
        platform.OnIncludeUnmatched(pattern);
    }
}

}  // namespace orvane
