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

std::optional<unsigned> HexValue(std::string_view digits) {
    unsigned value = 0;
    for (const char digit : digits) {
        const auto at = std::string_view("0123456789abcdef").find(static_cast<char>(digit | 0x20));
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(at);
    }
    return value;
}

// A name pasted back from the screen with the escapes list shows ("\x1b", "\u0085", "\udc00",
// and "\\" for a backslash, as list once showed it) read back; nothing when there is no escape
// or one that is not whole.
std::optional<std::u16string> UnescapedName(std::string_view typed) {
    if (typed.find('\\') == std::string_view::npos) {
        return std::nullopt;
    }
    std::u16string out;
    std::size_t plain = 0;
    auto flushPlain = [&](std::size_t end) {
        const std::optional<std::u16string> run = platform::Utf8ToUtf16(typed.substr(plain, end - plain));
        if (run) {
            out += *run;
        }
        return run.has_value();
    };
    for (std::size_t at = 0; at < typed.size();) {
        if (typed[at] != '\\') {
            ++at;
            continue;
        }
        if (!flushPlain(at) || at + 1 >= typed.size()) {
            return std::nullopt;
        }
        const char kind = typed[at + 1];
        const std::size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : 0;
        if (kind == '\\') {
            out += u'\\';
        } else if (digits == 0 || at + 2 + digits > typed.size()) {
            return std::nullopt;
        } else if (const std::optional<unsigned> unit = HexValue(typed.substr(at + 2, digits))) {
            out += static_cast<char16_t>(*unit);
        } else {
            return std::nullopt;
        }
        at += 2 + digits;
        plain = at;
    }
    if (!flushPlain(typed.size())) {
        return std::nullopt;
    }
    return out;
}

// The entry a typed name means: as typed (either separator), else with list's escapes read back.
std::optional<std::uint32_t> FindNamedEntry(const CHv3Reader& reader, const std::string& typed) {
    if (const std::optional<std::u16string> name = platform::Utf8ToUtf16(typed)) {
        if (const std::optional<std::uint32_t> index = FindLastEntry(reader, *name)) {
            return index;
        }
    }
    if (const std::optional<std::u16string> name = UnescapedName(typed)) {
        return FindLastEntry(reader, *name);
    }
    return std::nullopt;
}

}  // namespace

int RunCat(const std::string& archive, const std::vector<std::string>& names, bool noVerify) {
    CHv3Reader reader;
    if (!open::OpenArchiveArgument(archive, reader)) {
        return report::kExitWarning;
    }
    ConfineToArchives({archive});
    const ChecksumUpdate checksum = noVerify ? nullptr : &platform::Crc32Update;
    const std::optional<CutSummary> cut = SummarizeCut(reader);
    StandardOutputSink out;
    ChecksumJudge judge;
    int status = cut ? report::kExitWarning : report::kExitClean;
    for (const std::string& name : names) {
        const std::optional<std::uint32_t> index = FindNamedEntry(reader, name);
        if (!index) {
            report::PrintArchiveItemLine(stderr, archive, platform::Utf8ToUtf16Replacing(name), _("not in the archive"));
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
