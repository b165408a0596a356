// orvane test: every entry read as unpack would read it, nothing written, damage reported.
#include <cstdio>

#include "archive_path.h"
#include "checksum_judge.h"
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

// What `test` can say of the data it read whole: every stored checksum compared, or why not.
std::string ReadWholeText(const ChecksumJudge& judge, int withoutChecksum, const std::string& count) {
    if (!judge.Crc32Shown() && judge.SawData()) {
        return Fill(_("read whole; checksums not compared: this archive does not show which checksum it uses ({count})"),
                    {{"count", count}});
    }
    if (withoutChecksum > 0) {
        return Fill(P_("read whole; {entries} entry stores no checksum, not compared ({count})",
                       "read whole; {entries} entries store no checksum, not compared ({count})",
                       static_cast<unsigned long>(withoutChecksum)),
                    {{"entries", std::to_string(withoutChecksum)}, {"count", count}});
    }
    return Fill(_("OK ({count})"), {{"count", count}});
}

// True when every entry is whole and matches its checksum wherever one could be compared.
bool TestArchive(const std::string& archive, const TestOptions& options) {
    CHv3Reader reader;
    if (!open::OpenArchiveArgument(archive, reader)) {
        return false;
    }
    const std::optional<CutSummary> cut = SummarizeCut(reader);
    ChecksumJudge judge(reader.Crc32Marked() || options.assumeCrc32);
    bool sound = !cut;
    std::int64_t bytes = 0;
    int withoutChecksum = 0;
    for (std::uint32_t index = 0; index < reader.Entries().size(); ++index) {
        Crc32Sink sink;
        const std::int32_t code = reader.ReadEntry(index, sink);
        const FileEntry& entry = reader.Entries()[index];
        bytes += reader.LastExtraction().bytesWritten;
        if (code != 0) {
            const EntryOutcome outcome = CopyOutcome(entry, index, code, reader.LastExtraction());
            const EntryOutcome explained = cut ? ExplainedByCut(outcome, *cut) : outcome;
            if (!cut || !LostToCut(explained, *cut)) {  // those the cut's line counted
                report::PrintEntryProblem(stderr, archive, explained);
            }
            sound = false;
            continue;
        }
        withoutChecksum += !entry.hasCrc && entry.size > 0 ? 1 : 0;
        // Every entry is read before the end, so mismatches held for want of proof are dropped
        // only when no entry gives it.
        for (const ChecksumMismatch& mismatch : judge.Judge(index, entry, sink.Crc())) {
            report::PrintChecksumMismatch(stderr, archive, mismatch);
            sound = false;
        }
    }
    if (options.quiet || !sound) {
        return sound;
    }
    const std::string count = report::FilesAndBytes(reader.GetEntryCount(), bytes);
    platform::WriteText(stdout, text::EscapeBytesForTerminal(archive) + ": " + ReadWholeText(judge, withoutChecksum, count) + "\n");
    std::fflush(stdout);
    return sound;
}

}  // namespace

int RunTest(const std::vector<std::string>& archives, const TestOptions& options) {
    ConfineToArchives(archives);
    bool allSound = true;
    for (const std::string& archive : archives) {
        allSound = TestArchive(archive, options) && allSound;
    }
    const int written = report::FinishStandardOutput();
    return allSound ? written : report::kExitWarning;
}

}  // namespace orvane::cli
