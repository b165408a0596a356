// The plan the floor program is handed: every entry's data offset, size and name, made in advance.
#include "floor_plan.h"

#include <fstream>
#include <string>

#include "chunk_header.h"
#include "hv3_reader.h"

namespace orvane::bench {

// Turns the archive's entries, in index order, into the text lines that the floor program reads
// back with >>, which is why a name holding a space is refused. A refusal partway returns at once
// and leaves the lines so far in the plan file.
bool WriteFloorPlan(const std::filesystem::path& archive, const std::filesystem::path& plan, unsigned share,
                    unsigned shares) {
    CHv3Reader reader;
    if (reader.Open(archive) != 0) {
        return false;
    }
    std::ofstream out(plan, std::ios::trunc);
    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        // With shares 2 and share 1, entries 1, 3 and 5 are kept. A shares of 0 would divide by
        // zero.
        if (static_cast<unsigned>(index) % shares != share) {
            continue;
        }
        const FileEntry entry = reader.GetEntry(index);
        std::string name;
        for (const char16_t unit : entry.name) {
            if (unit <= u' ' || unit >= 0x7F) {
                return false;
            }
            name += static_cast<char>(unit);
        }
        out << EntryDataOffset(entry.position) << ' ' << entry.size << ' '
            << name << '\n';
    }
    out.close();
    return static_cast<bool>(out);
}

}  // namespace orvane::bench
