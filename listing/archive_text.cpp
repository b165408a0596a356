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
#include "display_width.h"
#include "hex_text.h"
#include "messages.h"
#include "terminal_text.h"

namespace orvane::listing {

namespace {

constexpr std::size_t kLabelWidth = 11;  // "Copyright: " and "Publisher: " are the longest

// `text` and spaces after it (PadRight) or before it (PadLeft) up to `width` terminal columns, so
// translated words (Korean takes two columns a character) keep the columns in line.
std::string PadRight(const std::string& text, std::size_t width) {
    const std::size_t used = text::DisplayWidth(text);
    return text + std::string(width > used ? width - used : 0, ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
    const std::size_t used = text::DisplayWidth(text);
    return std::string(width > used ? width - used : 0, ' ') + text;
}

// `label` is the English text; it is shown in the user's language.
void AppendLabelled(std::string& out, bool shown, const char* label, const std::string& value) {
    if (!shown) {
        return;
    }
    out += PadRight(std::string(report::Translate(label)) + ":", kLabelWidth);
    out += value;
    out += '\n';
}

// The table's first line, its words in the user's language over the columns TableRow writes.
std::string TableHeader(TableForm form) {
    if (form == TableForm::Long) {
        return PadLeft(_("index"), 5) + " " + PadLeft(_("position"), 11) + " " + PadLeft(_("size"), 11) + "  " +
               PadRight("crc", 8) + "  " + PadRight(_("mtime"), 20) + "  " + _("name") + "\n";
    }
    return PadLeft(_("size"), 11) + "  " + PadRight(_("date"), 20) + "  " + _("name") + "\n";
}

template <std::size_t N>
bool AllZero(const std::array<unsigned char, N>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char byte) { return byte == 0; });
}

std::string TableRow(const FileEntry& entry, int index, TableForm form) {
    const std::string date = text::DateOrHex(entry.mtime);
    if (form == TableForm::Long) {
        // An entry without a CRC3 record stores no checksum: "-", not the 0 it is read as.
        char crc[16] = "       -";
        if (entry.hasCrc) {
            std::snprintf(crc, sizeof crc, "%08" PRIx32, entry.crc);
        }
        char columns[128];
        std::snprintf(columns, sizeof columns, "%5d %11" PRId32 " %11" PRId32 "  %s  %-20s  ",
                      index, entry.position, entry.size, crc, date.c_str());
        std::string line = columns;
        line += text::EscapeForTerminal(entry.name);  // the long form shows the name as stored
        line += '\n';
        return line;
    }
    // The short form by hand, as "%11d  %-20s  " would make it: snprintf's formatting took a
    // third of a `list` of 20,000 entries in the WebAssembly build.
    const std::string size = std::to_string(entry.size);
    std::string line(size.size() < 11 ? 11 - size.size() : 0, ' ');
    line += size;
    line += "  ";
    line += date;
    line.append(date.size() < 20 ? 20 - date.size() : 0, ' ');
    line += "  ";
    // The short form shows the name as unpack writes it, to paste back.
    line += text::EscapeForTerminal(platform::ListedEntryName(entry.name));
    line += '\n';
    return line;
}

}  // namespace

void WriteFileTableText(const CHv3Reader& reader, TableForm form, std::FILE* out, const std::vector<bool>& shown) {
    platform::WriteText(out, TableHeader(form));
    // Rows go out some 64 KiB at a time: one write per row costs a console check each on
    // Windows, and the whole table at once would hold it all in memory.
    constexpr std::size_t kPendingLimit = 64 * 1024;
    std::string pending;
    std::int64_t bytes = 0;
    std::int64_t files = 0;
    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        if (!shown.empty() && !shown[static_cast<std::size_t>(index)]) {
            continue;
        }
        const FileEntry& entry = reader.Entries()[static_cast<std::size_t>(index)];
        ++files;
        pending += TableRow(entry, index, form);
        if (pending.size() >= kPendingLimit) {
            platform::WriteText(out, pending);
            pending.clear();
        }
        bytes += std::max<std::int32_t>(entry.size, 0);
    }
    platform::WriteText(out, pending + report::FilesAndBytes(files, bytes) + "\n");
}

std::string HeaderRecordText(const CHv3Reader& reader, bool all) {
    std::string out;
    for (const HeaderTextField& field : kHeaderTextFields) {
        const std::u16string& text = (reader.*field.get)();
        AppendLabelled(out, all || !text.empty(), field.label, text::EscapeForTerminal(text));
    }
    AppendLabelled(out, all || reader.Vers() != 0, N_("Version"), std::to_string(reader.Vers()));
    AppendLabelled(out, all || reader.Fsiz() != 0, N_("Size"), std::to_string(reader.Fsiz()));
    AppendLabelled(out, all || !AllZero(reader.Guid()), "GUID", text::LowerHex(reader.Guid()));
    AppendLabelled(out, all || !AllZero(reader.Uuid()), "UUID", text::LowerHex(reader.Uuid()));
    AppendLabelled(out, all || !AllZero(reader.Ftim()), N_("Time"), text::DateOrHex(reader.Ftim()));
    AppendLabelled(out, all || reader.Dire() != 0, "Dire", std::to_string(reader.Dire()));
    return out;
}

}  // namespace orvane::listing
