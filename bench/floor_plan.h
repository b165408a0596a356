// The plan the floor program is handed: every entry's data offset, size and name, made in advance.
#pragma once

#include <filesystem>

namespace orvane::bench {

// Writes one line per entry of `archive` ("offset size name"); false when the archive cannot be
// opened or a name is not plain ASCII without spaces (the benchmark's names always are). With
// `shares` above 1, only every shares-th entry from the `share`-th on: one of several floor
// processes working side by side.
bool WriteFloorPlan(const std::filesystem::path& archive, const std::filesystem::path& plan,
                    unsigned share = 0, unsigned shares = 1);

}  // namespace orvane::bench
