// orvane test: every entry read as unpack would read it, nothing written, damage reported.
#include <cstdio>

#include "archive_path.h"
#include "commands.h"
#include "console_output.h"
#include "count_text.h"
#include "crc32.h"
#include "diagnostics.h"
#include "exit_codes.h"
#include "messages.h"
#include "terminal_text.h"
#include "walls.h"

namespace orvane::cli {

namespace {

// CRC-32 (the zlib polynomial) of everything written to it.
class Crc32Sink final : public EntrySink {
public:
    std::error_code Write(const char* data, std::size_t size) override {
        m_crc = platform::Crc32Update(m_crc, data, size);
        return {};
    }
    std::uint32_t Crc() const { return m_crc; }

private:
    std::uint32_t m_crc = 0;
};

struct EntryCheck {
    std::int32_t code = 0;
    std::uint32_t computed = 0;
    ExtractionDetail detail;  // what the read left, for the line about an entry not whole
};

// The CRC3 field's algorithm is not fixed by the format. One non-empty entry whose stored
// value is its CRC-32 shows that the archive's writer used CRC-32 (a chance match has odds of
// one in four billion); then every mismatch is damage.
bool ChecksumsAreCrc32(const CHv3Reader& reader, const std::vector<EntryCheck>& checks) {
    for (std::size_t index = 0; index < checks.size(); ++index) {
        const FileEntry entry = reader.GetEntry(static_cast<int>(index));
        if (checks[index].code == 0 && entry.size > 0 && checks[index].computed == entry.crc) {
            return true;
        }
    }
    return false;
}

bool HasDataToCompare(const CHv3Reader& reader, const std::vector<EntryCheck>& checks) {
    for (std::size_t index = 0; index < checks.size(); ++index) {
        if (checks[index].code == 0 && reader.GetEntry(static_cast<int>(index)).size > 0) {
            return true;
        }
    }
    return false;
}

// True when every entry is whole (and matches its checksum where those are CRC-32).
bool TestArchive(const std::string& archive, bool quiet) {
    CHv3Reader reader;
    if (!open::OpenArchiveArgument(archive, reader)) {
        return false;
    }
    std::vector<EntryCheck> checks;
    std::int64_t bytes = 0;
    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        Crc32Sink sink;
        const std::int32_t code = reader.ReadEntry(static_cast<std::uint32_t>(index), sink);
        checks.push_back({code, sink.Crc(), reader.LastExtraction()});
        bytes += reader.LastExtraction().bytesWritten;
    }

    const bool crc32 = ChecksumsAreCrc32(reader, checks);
    const std::optional<CutSummary> cut = SummarizeCut(reader);
    bool sound = !cut;
    for (std::size_t index = 0; index < checks.size(); ++index) {
        const auto entryIndex = static_cast<std::uint32_t>(index);
        const FileEntry entry = reader.GetEntry(static_cast<int>(index));
        if (checks[index].code != 0) {
            const EntryOutcome outcome = CopyOutcome(entry, entryIndex, checks[index].code, checks[index].detail);
            report::PrintEntryProblem(stderr, archive, cut ? ExplainedByCut(outcome, *cut) : outcome);
            sound = false;
        } else if (crc32 && checks[index].computed != entry.crc) {
            report::PrintChecksumMismatch(stderr, archive, {entryIndex, entry.name, entry.crc, checks[index].computed});
            sound = false;
        }
    }
    if (quiet) {
        return sound;
    }
    const std::string shown = text::EscapeBytesForTerminal(archive);
    if (!crc32 && HasDataToCompare(reader, checks)) {
        platform::WriteText(stdout, shown + ": " + _("checksums are not CRC-32; not compared") + "\n");
    }
    if (sound) {
        const std::string line = Fill(_("OK ({count})"), {{"count", report::FilesAndBytes(reader.GetEntryCount(), bytes)}});
        platform::WriteText(stdout, shown + ": " + line + "\n");
    }
    std::fflush(stdout);
    return sound;
}

}  // namespace

int RunTest(const std::vector<std::string>& archives, bool quiet) {
    ConfineToArchives(archives);
    bool allSound = true;
    for (const std::string& archive : archives) {
        allSound = TestArchive(archive, quiet) && allSound;
    }
    const int written = report::FinishStandardOutput();
    return allSound ? written : report::kExitWarning;
}

}  // namespace orvane::cli
