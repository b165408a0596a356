// `orvane repair`: a new, sound archive made of what a damaged or cut one still holds whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "checksum_judge.h"
#include "entry_outcome.h"
#include "hv3_reader.h"
#include "pack_archive.h"

namespace orvane::pack {

struct RepairOptions {
    // Entries whose data differs from their stored checksum stay in, under the checksum of the
    // data they hold; otherwise they are left out.
    bool keepDamaged = false;
};

// What the repair found, in table order.
struct RepairFindings {
    std::vector<EntryOutcome> unreadable;     // not read whole (cut, no FILE chunk there): left out
    std::vector<ChecksumMismatch> damaged;    // left out, or kept with RepairOptions::keepDamaged
    std::uint32_t written = 0;                // entries in the new archive
};

// Writes into `repaired` every entry of the archive `reader` holds (cut or not) whose data
// extraction reads whole, byte for byte and in table order, checked against the stored checksums
// as unpack checks them, under the header record of the archive and a table made anew. The data
// is copied through in blocks, never held whole. The archive is only read; `repaired` gets its
// name once it is whole (OutputArchive), and on Failed or Stopped what stood there stays.
// `problem` says why on Failed; its path is empty when the problem is the archive's.
PackEnd RepairArchive(CHv3Reader& reader, const std::filesystem::path& repaired, const RepairOptions& options,
                      const PackHooks& hooks, RepairFindings& findings, PackProblem& problem);

}  // namespace orvane::pack
