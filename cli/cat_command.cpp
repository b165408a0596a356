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
#include "walls.h"

namespace orvane::cli {

namespace {

// Binary as it stands (see WriteStandardOutputBytes).
class StandardOutputSink final : public EntrySink {
public:
    std::error_code Write(const char* data, std::size_t size) override {
        return platform::WriteStandardOutputBytes(data, size);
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

// The entry a typed name means: as typed (either separator), else with list's escapes read back.
std::optional<std::uint32_t> FindNamedEntry(const CHv3Reader& reader, const std::string& typed) {
    const std::optional<std::u16string> name = platform::Utf8ToUtf16(typed);
    if (!name) {
        return std::nullopt;
    }
    if (const std::optional<std::uint32_t> index = FindLastEntry(reader, *name)) {
        return index;
    }
    if (const std::optional<std::u16string> unescaped = UnescapedListedName(*name)) {
        return FindLastEntry(reader, *unescaped);
    }
    return std::nullopt;
}

}  // namespace

int RunCat(const std::string& archive, const std::vector<std::string>& names, const CatOptions& options) {
    CHv3Reader reader;
    if (!open::OpenArchiveArgument(archive, reader)) {
        return report::kExitWarning;
    }
    ConfineToArchives({archive});
    const ChecksumUpdate checksum = options.noVerify ? nullptr : &platform::Crc32Update;
    const std::optional<CutSummary> cut = SummarizeCut(reader);
    StandardOutputSink out;
    ChecksumJudge judge(reader.Crc32Marked() || options.assumeCrc32);
    int status = cut ? report::kExitWarning : report::kExitClean;
    for (const std::string& name : names) {
        const std::optional<std::uint32_t> index = FindNamedEntry(reader, name);
        if (!index) {
            report::PrintTypedItemLine(stderr, archive, name, _("not in the archive"));
            status = report::kExitWarning;
            continue;
        }
        // A large entry is summed by the thread that reads it ahead, not by this one.
        const std::int32_t code = reader.ReadEntry(*index, out, checksum);
        if (code == kExtractWriteFailed) {
            report::PrintProblem(stderr,
                         Fill(_("cannot write to standard output ({reason})"),
                              {{"reason", platform::SystemReason(reader.LastExtraction().error)}}),
                         archive);
            return report::kExitWarning;
        }
        if (code != 0) {
            // What could be read has been written; the line says how much.
            const EntryOutcome outcome = CopyOutcome(reader, *index, code);
            report::PrintEntryProblem(stderr, archive, cut ? ExplainedByCut(outcome, *cut) : outcome);
            status = report::kExitWarning;
        } else if (const std::optional<std::uint32_t> sum = reader.LastExtraction().checksum) {
            for (const ChecksumMismatch& mismatch : judge.Judge(*index, reader.Entries()[*index], *sum)) {
                report::PrintChecksumMismatch(stderr, archive, mismatch);
                status = report::kExitWarning;
            }
        }
    }
    // Mismatches of entries whose sums alone could not show that the archive stores CRC-32.
    for (const ChecksumMismatch& mismatch : SettleChecksums(reader, checksum, judge)) {
        report::PrintChecksumMismatch(stderr, archive, mismatch);
        status = report::kExitWarning;
    }
    return status;
}

}  // namespace orvane::cli
