// orvane cat: the data of named entries on standard output, in the order asked.
#include <cstdio>

#include "archive_path.h"
#include "commands.h"
#include "console_output.h"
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

int RunCat(const std::string& archive, const std::vector<std::string>& names) {
    CHv3Reader reader;
    if (!OpenArchiveArgument(archive, reader)) {
        return kExitWarning;
    }
    StandardOutputSink out;
    int status = kExitClean;
    for (const std::string& name : names) {
        const std::optional<std::u16string> wanted = Utf8ToUtf16(name);
        const std::optional<std::uint32_t> index =
            wanted ? FindLastEntry(reader, *wanted) : std::nullopt;
        if (!index) {
            PrintArchiveItemLine(stderr, archive, Utf8ToUtf16Replacing(name), _("not in the archive"));
            status = kExitWarning;
            continue;
        }
        const std::int32_t code = reader.ReadEntry(*index, out);
        if (code == kExtractWriteFailed) {
            PrintProblem(stderr,
                         Fill(_("cannot write to standard output ({reason})"),
                              {{"reason", SystemReason(reader.LastExtraction().error)}}),
                         archive);
            return kExitWarning;
        }
        if (code != 0) {
            // What could be read has been written; the line says how much.
            PrintEntryProblem(stderr, archive, CopyOutcome(reader, *index, code));
            status = kExitWarning;
        }
    }
    return status;
}

}  // namespace orvane::cli
