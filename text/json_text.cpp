// Putting UTF-16 texts from an archive, unpaired surrogates included, into a JSON document.
#include "json_text.h"
#include "utf16_units.h"

#include <cstdio>
#include <iterator>

#include <utf8.h>

namespace orvane::text {

namespace {

constexpr char32_t kFirstPrivateUse = 0xF0000;  // plane 15, private use
constexpr char32_t kCodeSpaceSize = 0x110000;

bool IsSurrogateCode(char32_t code) {
    return code >= 0xD800 && code <= 0xDFFF;
}

// Calls `onCode` for each character and `onUnpaired` for each unpaired surrogate, in order.
template <typename OnCode, typename OnUnpaired>
void WalkUtf16(std::u16string_view text, OnCode onCode, OnUnpaired onUnpaired) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            onCode(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            onUnpaired(unit);
        } else {
            onCode(unit);
        }
    }
}

std::string UnitEscape(unsigned unit) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
    return buffer;
}

}  // namespace

JsonTexts::JsonTexts(const std::vector<std::u16string_view>& texts) {
    std::vector<bool> used(kCodeSpaceSize);
    for (std::u16string_view text : texts) {
        WalkUtf16(text, [&](char32_t code) { used[code] = true; }, [](char16_t) {});
    }
    // Private use first; any other non-ASCII character will do as well. Only texts that hold every
    // character (megabytes of them, built to do so) leave no marker free.
    for (char32_t step = 0; step < kCodeSpaceSize && !m_marker; ++step) {
        const char32_t candidate = (kFirstPrivateUse + step) % kCodeSpaceSize;
        if (candidate >= 0x80 && !IsSurrogateCode(candidate) && !used[candidate]) {
            m_marker = candidate;
        }
    }
    if (!m_marker) {
        return;
    }
    if (*m_marker < 0x10000) {
        m_markerEscape = UnitEscape(*m_marker);
    } else {
        const char32_t offset = *m_marker - 0x10000;
        m_markerEscape = UnitEscape(0xD800 + (offset >> 10)) + UnitEscape(0xDC00 + (offset & 0x3FF));
    }
}

std::string JsonTexts::Value(std::u16string_view text) const {
    std::string out;
    out.reserve(text.size() * 3);
    WalkUtf16(
        text,
        [&](char32_t code) {
            utf8::append(static_cast<utf8::uint32_t>(code), std::back_inserter(out));
        },
        [&](char16_t unit) {
            if (!m_marker) {
                out += "\xEF\xBF\xBD";  // U+FFFD: no marker was free
                return;
            }
            utf8::append(static_cast<utf8::uint32_t>(*m_marker), std::back_inserter(out));
            out += UnitEscape(unit).substr(2);  // the four hex digits
        });
    return out;
}

std::string JsonTexts::Dump(const nlohmann::ordered_json& document) const {
    const std::string dumped = document.dump(-1, ' ', true);
    std::string out;
    out.reserve(dumped.size());
    // Left to right, one escape at a time, so an escaped backslash is never taken for the start
    // of the marker's escape.
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        if (dumped[i] != '\\') {
            out += dumped[i];
        } else if (m_marker && dumped.compare(i, m_markerEscape.size(), m_markerEscape) == 0) {
            out += "\\u";
            out += dumped.substr(i + m_markerEscape.size(), 4);
            i += m_markerEscape.size() + 3;
        } else {
            out += dumped.substr(i, 2);
            ++i;
        }
    }
    return out;
}

}  // namespace orvane::text
