// The file table and the header record of an opened archive as text for people.
#include "archive_text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "console_output.h"
#include "count_text.h"
#include "file_time_text.h"
#include "header_fields.h"
#include "native_path.h"
#include "hex_text.h"
#include "terminal_text.h"

namespace orvane::listing {

namespace {

constexpr int kLabelWidth = 11;  // "Copyright: " and "Publisher: " are the longest

void AppendLabelled(std::string& out, bool shown, const char* label, const std::string& value) {
    if (!shown) {
        return;
    }
    char head[32];
    std::snprintf(head, sizeof head, "%-*s", kLabelWidth, (std::string(label) + ":").c_str());
    out += head;
    out += value;
    out += '\n';
}

template <std::size_t N>
bool AllZero(const std::array<unsigned char, N>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char byte) { return byte == 0; });
}

std::string TableRow(const FileEntry& entry, int index, TableForm form) {
    char columns[128];
    const std::string date = text::DateOrHex(entry.mtime);
    if (form == TableForm::Long) {
        // An entry without a CRC3 record stores no checksum: "-", not the 0 it is read as.
        char crc[16] = "       -";
        if (entry.hasCrc) {
            std::snprintf(crc, sizeof crc, "%08" PRIx32, entry.crc);
        }
        std::snprintf(columns, sizeof columns, "%5d %11" PRId32 " %11" PRId32 "  %s  %-20s  ",
                      index, entry.position, entry.size, crc, date.c_str());
    } else {
        std::snprintf(columns, sizeof columns, "%11" PRId32 "  %-20s  ", entry.size, date.c_str());
    }
    std::string line = columns;
    // The long form shows the name as stored; the short one as unpack writes it, to paste back.
    line += text::EscapeForTerminal(form == TableForm::Long ? std::u16string(entry.name)
                                                           : platform::ListedEntryName(entry.name));
    line += '\n';
    return line;
}

}  // namespace

void WriteFileTableText(const CHv3Reader& reader, TableForm form, std::FILE* out) {
    platform::WriteText(out, form == TableForm::Long
                   ? "index    position        size  crc       mtime                 name\n"
                   : "       size  date                  name\n");
    // Rows go out some 64 KiB at a time: one write per row costs a console check each on
    // Windows, and the whole table at once would hold it all in memory.
    constexpr std::size_t kPendingLimit = 64 * 1024;
    std::string pending;
    std::int64_t bytes = 0;
    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        const FileEntry entry = reader.GetEntry(index);
        pending += TableRow(entry, index, form);
        if (pending.size() >= kPendingLimit) {
            platform::WriteText(out, pending);
            pending.clear();
        }
        bytes += std::max<std::int32_t>(entry.size, 0);
    }
    platform::WriteText(out, pending + report::FilesAndBytes(reader.GetEntryCount(), bytes) + "\n");
}

std::string HeaderRecordText(const CHv3Reader& reader, bool all) {
    std::string out;
    for (const HeaderTextField& field : kHeaderTextFields) {
        const std::u16string& text = (reader.*field.get)();
        AppendLabelled(out, all || !text.empty(), field.label, text::EscapeForTerminal(text));
    }
    AppendLabelled(out, all || reader.Vers() != 0, "Version", std::to_string(reader.Vers()));
    AppendLabelled(out, all || reader.Fsiz() != 0, "Size", std::to_string(reader.Fsiz()));
    AppendLabelled(out, all || !AllZero(reader.Guid()), "GUID", text::LowerHex(reader.Guid()));
    AppendLabelled(out, all || !AllZero(reader.Uuid()), "UUID", text::LowerHex(reader.Uuid()));
    AppendLabelled(out, all || !AllZero(reader.Ftim()), "Time", text::DateOrHex(reader.Ftim()));
    AppendLabelled(out, all || reader.Dire() != 0, "Dire", std::to_string(reader.Dire()));
    return out;
}

}  // namespace orvane::listing
