// What the driver settles about an archive's entries before the first one is written.
#pragma once

#include <cstdint>
#include <vector>

#include "entry_name.h"
#include "entry_selection.h"
#include "file_entry.h"

namespace orvane {

inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

struct ExtractionPlan {
    // One per entry: whether the patterns chose it, and for a chosen one the judgement of its
    // name (each name is judged once).
    std::vector<bool> chosen;
    std::vector<NameProblem> nameProblems;
    std::uint64_t declaredBytes = 0;  // what the extractable entries declare, for progress

    // Work is handed out in units of consecutive entries, small ones many to a unit so that one
    // read of the archive serves them all: unit k is [unitStarts[k], unitStarts[k + 1]).
    std::vector<std::uint32_t> unitStarts;

    // Entries whose work must stay in table order: the same output path, or one entry's file
    // standing where another's folder goes. Such a group is done by one worker: the one whose
    // unit holds the group's first entry does every member, in table order, right after it.
    // Empty when one worker does it all (one worker, or one unit), which keeps table order anyway.
    std::vector<std::uint32_t> nextInGroup;  // the member after this entry, or kNoEntry
    std::vector<bool> laterInGroup;          // done with the group's first entry, not in its unit

    std::uint32_t UnitCount() const { return static_cast<std::uint32_t>(unitStarts.size() - 1); }
    // Chosen, with a safe name: its folders are made and its file written.
    bool Extractable(std::uint32_t index) const {
        return chosen[index] && nameProblems[index] == NameProblem::None;
    }
};

// Asks `selection` about every entry, in table order, so it knows afterwards which includes
// matched nothing. `workers` is the number of threads that will share the work.
ExtractionPlan PlanExtraction(const std::vector<FileEntry>& entries, EntrySelection& selection,
                              unsigned workers);

// The key two names share when they may name the same file: components split at either
// separator, empty and "." components dropped; on Windows compared as Windows compares names
// (in upper case, trailing dots and spaces dropped); on POSIX ASCII case is ignored too, for
// file systems that ignore it.
NativeString OutputPathKey(std::u16string_view name);

}  // namespace orvane
