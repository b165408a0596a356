// The file table and the header record of an opened archive as text for people.
#include "archive_text.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "header_fields.h"
#include "hex_text.h"
#include "terminal_text.h"

namespace orvane::cli {

namespace {

// Renders an opened reader as plain text in two ways: the table goes row by row straight to a
// stream, while the header record is built as one string for the caller to write. Names and text
// fields pass through EscapeForTerminal; numbers and hex are formatted directly.
void AppendLine(std::string& out, const char* key, const std::string& value) {
    out += key;
    // An empty value leaves the bare key, with no trailing blanks.
    if (!value.empty()) {
        out += "  ";
        out += value;
    }
    out += '\n';
}

}  // namespace

void WriteFileTableText(const CHv3Reader& reader, std::FILE* out) {
    std::fputs("index    position        size  crc       mtime             name\n", out);
    std::string line;
    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        const FileEntry entry = reader.GetEntry(index);
        // With 16 hex digits of mtime a row takes 59 characters here, or 64 for a ten-digit index,
        // so 96 is enough. The name is appended outside, where snprintf cannot cut it.
        char columns[96];
        std::snprintf(columns, sizeof columns, "%5d %11" PRId32 " %11" PRId32 "  %08" PRIx32 "  %s  ",
                      index, entry.position, entry.size, entry.crc, LowerHex(entry.mtime).c_str());
        line = columns;
        line += EscapeForTerminal(entry.name);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    }
}

std::string HeaderRecordText(const CHv3Reader& reader) {
    std::string out;
    AppendLine(out, "vers", std::to_string(reader.Vers()));
    AppendLine(out, "fsiz", std::to_string(reader.Fsiz()));
    AppendLine(out, "guid", LowerHex(reader.Guid()));
    AppendLine(out, "uuid", LowerHex(reader.Uuid()));
    AppendLine(out, "ftim", LowerHex(reader.Ftim()));
    AppendLine(out, "dire", std::to_string(reader.Dire()));
    // Each field holds a pointer to a reader method, so the table alone settles which texts appear
    // and in what order.
    for (const HeaderTextField& field : kHeaderTextFields) {
        AppendLine(out, field.key, EscapeForTerminal((reader.*field.get)()));
    }
    return out;
}

}  // namespace orvane::cli
