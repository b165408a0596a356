// The header record `orvane pack` writes: from the JSON `orvane info --json` prints, from the
// per-field options, and from defaults for whatever neither gives.
#include "pack_header.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "header_fields.h"
#include "hex_text.h"
#include "messages.h"
#include "utf16_text.h"

namespace orvane::pack {

namespace {

using writer::Bytes;

// Like the other Take functions, returns the reason for a refusal, or nothing once field is set.
// The type test comes first because get would throw on a text or an object. Reading 64 bits lets
// 2147483648 be refused instead of being narrowed; 3.0 is refused too, as the parser makes it a
// floating-point number.
std::optional<std::string> TakeInt32(const nlohmann::json& value, const char* key, std::int32_t& field) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
        value.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
        return Fill(_("\"{key}\" must be a whole number that fits in 32 signed bits"), {{"key", key}});
    }
    field = static_cast<std::int32_t>(value.get<std::int64_t>());
    return std::nullopt;
}

// The width comes from the field: the 10 bytes of guid need exactly 20 digits, and the message
// derives its number from the same N.
template <std::size_t N>
std::optional<std::string> TakeHex(const nlohmann::json& value, const char* key, std::array<unsigned char, N>& field) {
    const auto bytes = value.is_string() ? text::ParseHex<N>(value.get<std::string>()) : std::nullopt;
    if (!bytes) {
        return Fill(_("\"{key}\" must be {digits} hexadecimal digits"),
                    {{"key", key}, {"digits", std::to_string(2 * N)}});
    }
    field = *bytes;
    return std::nullopt;
}

std::optional<std::string> TakeText(const nlohmann::json& value, const char* key, std::u16string& field) {
    if (!value.is_string()) {
        return Fill(_("\"{key}\" must be a text"), {{"key", key}});
    }
    // The JSON parser has already checked that the text is UTF-8.
    field = platform::Utf8ToUtf16(value.get<std::string>()).value_or(std::u16string{});
    return std::nullopt;
}

// Maps one key to its field. Keys that are not stored still have their type checked, so a record
// with a text for fsiz is refused.
std::optional<std::string> ApplyField(const std::string& key, const nlohmann::json& value, PackHeader& header) {
    if (key == "vers") {
        return TakeInt32(value, "vers", header.vers);
    }
    if (key == "fsiz") {
        std::int32_t ignored = 0;
        return TakeInt32(value, "fsiz", ignored);
    }
    if (key == "archive") {
        // The archive info --json read the record from: where it came from, not part of it.
        std::u16string ignored;
        return TakeText(value, "archive", ignored);
    }
    if (key == "ftim_utc") {
        // Shown beside ftim for people to read; the 16 digits of ftim are what is stored.
        std::u16string ignored;
        return TakeText(value, "ftim_utc", ignored);
    }
    if (key == "dire") {
        return TakeInt32(value, "dire", header.dire);
    }
    if (key == "guid") {
        return TakeHex(value, "guid", header.guid);
    }
    if (key == "uuid") {
        return TakeHex(value, "uuid", header.uuid);
    }
    if (key == "ftim") {
        // TakeHex needs a plain array, while header.ftim is optional. Once that is set,
        // HeadAttributes writes it instead of the packing time.
        FileTimeBytes ftim{};
        auto problem = TakeHex(value, "ftim", ftim);
        header.ftim = ftim;
        return problem;
    }
    // texts[i] belongs to kHeaderTextFields[i]. HeadAttributes relies on the same pairing, so
    // reordering the table moves both together.
    for (std::size_t i = 0; i < listing::kHeaderTextFields.size(); ++i) {
        if (key == listing::kHeaderTextFields[i].key) {
            return TakeText(value, listing::kHeaderTextFields[i].key, header.texts[i]);
        }
    }
    // Refusing unknown keys makes a misspelt field an error rather than a value silently lost.
    return Fill(_("unknown key \"{key}\""), {{"key", key}});
}

template <std::size_t N>
Bytes Raw(const std::array<unsigned char, N>& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

}  // namespace

// Changes only the fields the document names, so values already in header survive for the others.
// Fields taken before a failing one stay changed.
std::optional<std::string> ApplyInfoJson(const std::string& document, PackHeader& header) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which is neither array
    // nor object and is caught below.
    nlohmann::json parsed = nlohmann::json::parse(document, nullptr, false);
    // info --json prints an array, one record per archive: one record is what a header takes.
    if (parsed.is_array() && parsed.size() == 1) {
        // The assignment takes its argument by value, so the record is copied out before the array
        // that holds it is released.
        parsed = parsed.front();
    }
    // An array of no records or of several was not unwrapped above and is refused here as not
    // being an object.
    if (parsed.is_discarded() || !parsed.is_object()) {
        return _("not one header record like those orvane info --json prints");
    }
    // The library keeps keys sorted, so with several bad fields the first by name is reported, not
    // the first in the document.
    for (const auto& [key, value] : parsed.items()) {
        if (auto problem = ApplyField(key, value, header)) {
            return problem;
        }
    }
    return std::nullopt;
}

// The length comes from the caller, since PackHeader has no field for it: an fsiz given in the
// JSON does not reach the archive.
Bytes RootAttributes(const PackHeader& header, std::int32_t archiveLength) {
    Bytes out = writer::Record(tags::kVers, writer::Int32Value(header.vers));
    writer::Append(out, writer::Record(tags::kFsiz, writer::Int32Value(archiveLength)));
    return out;
}

// The order of the appends is the order of the tags in the chunk, so a line moved here changes the
// written format.
Bytes HeadAttributes(const PackHeader& header, const FileTimeBytes& packingTime) {
    Bytes out = writer::Record(tags::kGuid, Raw(header.guid));
    writer::Append(out, writer::Record(tags::kUuid, Raw(header.uuid)));
    writer::Append(out, writer::Record(tags::kDire, writer::Int32Value(header.dire)));
    writer::Append(out, writer::Record(tags::kFtim, Raw(header.ftim.value_or(packingTime))));
    // Empty texts are written as well, so the set of tags does not depend on which fields were
    // given.
    for (std::size_t i = 0; i < kTextFieldCount; ++i) {
        writer::Append(out, writer::Record(listing::kHeaderTextFields[i].tag, writer::TextValue(header.texts[i])));
    }
    return out;
}

}  // namespace orvane::pack
