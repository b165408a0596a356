// The archive's header record as extended attributes of the mount's root.
#include "header_xattrs.h"

#include <iterator>

#include <utf8.h>

#include "file_time.h"
#include "header_fields.h"
#include "hex_text.h"

namespace orvane::mount {

namespace {

// Flattens the header record an open reader holds into name and value pairs, in one pass and
// without keeping state. The text fields come first, driven by the shared field table, with labels
// lower-cased into names and UTF-16 values converted to UTF-8; the numbers and raw bytes follow. A
// lambda puts the prefix before each name.
constexpr std::string_view kPrefix = "user.hv3.";

std::string Utf8WithReplacement(std::u16string_view text) {
    std::string out;
    // One UTF-16 unit needs at most three bytes and a pair only four, so this never grows again.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the low half is then skipped, or
            // it would be replaced as unpaired.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // utf8::append throws on a surrogate.
            code = 0xFFFD;
        }
        utf8::append(static_cast<utf8::uint32_t>(code), std::back_inserter(out));
    }
    return out;
}

// "Title" -> "title": the attribute names are the labels `info` shows, in lower case.
std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace

ExtendedAttributes HeaderAttributes(const CHv3Reader& reader) {
    ExtendedAttributes attributes;
    auto add = [&attributes](std::string_view name, std::string value) {
        attributes.emplace_back(std::string(kPrefix) + std::string(name), std::move(value));
    };
    for (const listing::HeaderTextField& field : listing::kHeaderTextFields) {
        add(LowerAscii(field.label), Utf8WithReplacement((reader.*field.get)()));
    }
    add("version", std::to_string(reader.Vers()));
    add("size", std::to_string(reader.Fsiz()));
    add("guid", text::LowerHex(reader.Guid()));
    add("uuid", text::LowerHex(reader.Uuid()));
    add("time", text::LowerHex(reader.Ftim()));
    if (const std::optional<UnixTime> time = FileTimeToUnix(reader.Ftim())) {
        add("time_utc", FormatUtc(*time));
    }
    add("dire", std::to_string(reader.Dire()));
    return attributes;
}

}  // namespace orvane::mount
