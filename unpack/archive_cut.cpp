// What an archive cut short lost, for the front ends to tell.
#include "archive_cut.h"

namespace orvane {

std::optional<CutSummary> SummarizeCut(const CHv3Reader& reader) {
    if (!reader.Cut()) {
        return std::nullopt;
    }
    CutSummary summary;
    summary.fileSize = reader.Cut()->fileSize;
    summary.tableWhole = reader.Cut()->tableWhole;
    summary.entries = static_cast<std::uint32_t>(reader.GetEntryCount());
    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        const bool cut = !reader.EntryDataInFile(index);
        // One element per entry in table order, so an outcome's index can be used directly on
        // `entryCut`.
        summary.entryCut.push_back(cut);
        summary.dataCut += cut ? 1 : 0;
    }
    return summary;
}

EntryOutcome ExplainedByCut(EntryOutcome outcome, const CutSummary& cut) {
    // The index is checked against the vector's size before use; an outcome outside the summary
    // passes through unchanged.
    if (outcome.code == kExtractBadFileChunk && outcome.index < cut.entryCut.size() &&
        cut.entryCut[outcome.index]) {
        outcome.code = kExtractTruncated;
        outcome.bytesWritten = 0;
    }
    return outcome;
}

bool LostToCut(const EntryOutcome& outcome, const CutSummary& cut) {
    // Both conditions are needed: an entry in the cut whose copy failed for another reason, such
    // as a full disk, does not count as lost to the cut.
    return outcome.code == kExtractTruncated && outcome.index < cut.entryCut.size() && cut.entryCut[outcome.index];
}

}  // namespace orvane
