// What an archive cut short (see CHv3Reader::OpenSalvaging) lost, for the front ends to tell.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "entry_outcome.h"
#include "hv3_reader.h"

namespace orvane {

struct CutSummary {
    std::int64_t fileSize = 0;     // where the file ends
    std::uint32_t entries = 0;     // in the file table: those whose FINF chunk lies before the cut
    std::uint32_t dataCut = 0;     // of them, those whose data does not lie wholly in the file
    bool tableWhole = false;       // no entry was lost with the table itself (ArchiveCut)
    std::vector<bool> entryCut;    // for each entry: its data is cut
};

// The summary of the reader's cut, none when the archive it holds is not cut.
std::optional<CutSummary> SummarizeCut(const CHv3Reader& reader);

// A copy's outcome as the cut explains it: an entry whose FILE chunk lies past the end of the
// file is cut short (nothing of it could be written), not damaged.
EntryOutcome ExplainedByCut(EntryOutcome outcome, const CutSummary& cut);

// True for an entry the cut took: its data runs past the end of the file, and the copy found it
// cut short. The cut's own report counts such entries; they need no line each.
bool LostToCut(const EntryOutcome& outcome, const CutSummary& cut);

}  // namespace orvane
