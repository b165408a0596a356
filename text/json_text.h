// Putting UTF-16 texts from an archive, unpaired surrogates included, into a JSON document.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::text {

// nlohmann's serializer accepts only valid UTF-8, but an archive's text is any sequence of UTF-16
// units, and an unpaired surrogate has no UTF-8 form. JSON itself can carry one as a "\udc00"
// escape, so each unpaired surrogate travels through the serializer as a marker character
// followed by its four hex digits, and the dump turns marker and digits back into that escape.
// The marker is a character (private use where possible) that occurs in none of the document's
// texts, so no text can forge it. Texts that hold every character leave none free; unpaired
// surrogates then become U+FFFD.
class JsonTexts {
public:
    // `texts`: every text that will go into the document.
    explicit JsonTexts(const std::vector<std::u16string_view>& texts);

    // The value to store in the document for `text`.
    std::string Value(std::u16string_view text) const;

    // The document as compact, pure-ASCII JSON (everything beyond ASCII as \u escapes).
    std::string Dump(const nlohmann::ordered_json& document) const;

private:
    std::optional<char32_t> m_marker;
    std::string m_markerEscape;  // how the serializer writes the marker: "\uXXXX\uXXXX"
};

}  // namespace orvane::text
