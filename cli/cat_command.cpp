// orvane cat: the data of named entries on standard output, in the order asked.
#include <cstdio>

#include "archive_path.h"
#include "commands.h"
#include "checksum_judge.h"
#include "console_output.h"
#include "crc32.h"
#include "diagnostics.h"
#include "entry_selection.h"
#include "exit_codes.h"
#include "messages.h"
#include "system_reason.h"
#include "utf16_text.h"

namespace orvane::cli {

namespace {

// Binary as it stands (see WriteStandardOutputBytes).
class StandardOutputSink final : public EntrySink {
public:
    std::error_code Write(const char* data, std::size_t size) override {
        return WriteStandardOutputBytes(data, size);
    }
};

// The entry that unpack would leave under `name`: the last whose name, as unpack writes it,
// is the same, with '\' and '/' alike.
std::optional<std::uint32_t> FindLastEntry(const CHv3Reader& reader, std::u16string_view name) {
    const std::u16string wanted = ComparableEntryName(name);
    for (int index = reader.GetEntryCount(); index-- > 0;) {
        if (ComparableEntryName(reader.GetEntry(index).name) == wanted) {
            return static_cast<std::uint32_t>(index);
        }
    }
    return std::nullopt;
}

}  // namespace

int RunCat(const std::string& archive, const std::vector<std::string>& names, bool noVerify) {
    CHv3Reader reader;
    if (!OpenArchiveArgument(archive, reader)) {
        return kExitWarning;
    }
    const ChecksumUpdate checksum = noVerify ? nullptr : &Crc32Update;
    const std::optional<CutSummary> cut = SummarizeCut(reader);
    StandardOutputSink out;
    ChecksumJudge judge;
    int status = cut ? kExitWarning : kExitClean;
    for (const std::string& name : names) {
        const std::optional<std::u16string> wanted = Utf8ToUtf16(name);
        const std::optional<std::uint32_t> index =
            wanted ? FindLastEntry(reader, *wanted) : std::nullopt;
        if (!index) {
            PrintArchiveItemLine(stderr, archive, Utf8ToUtf16Replacing(name), _("not in the archive"));
            status = kExitWarning;
            continue;
        }
        // A large entry is summed by the thread that reads it ahead, not by this one.
        const std::int32_t code = reader.ReadEntry(*index, out, checksum);
        if (code == kExtractWriteFailed) {
            PrintProblem(stderr,
                         Fill(_("cannot write to standard output ({reason})"),
                              {{"reason", SystemReason(reader.LastExtraction().error)}}),
                         archive);
            return kExitWarning;
        }
        if (code != 0) {
            // What could be read has been written; the line says how much.
            const EntryOutcome outcome = CopyOutcome(reader, *index, code);
            PrintEntryProblem(stderr, archive, cut ? ExplainedByCut(outcome, *cut) : outcome);
            status = kExitWarning;
        } else if (const std::optional<std::uint32_t> sum = reader.LastExtraction().checksum) {
            for (const ChecksumMismatch& mismatch : judge.Judge(*index, reader.Entries()[*index], *sum)) {
                PrintChecksumMismatch(stderr, archive, mismatch);
                status = kExitWarning;
            }
        }
    }
    // Mismatches of entries whose sums alone could not show that the archive stores CRC-32.
    for (const ChecksumMismatch& mismatch : SettleChecksums(reader, checksum, judge)) {
        PrintChecksumMismatch(stderr, archive, mismatch);
        status = kExitWarning;
    }
    return status;
}

}  // namespace orvane::cli
