// Turning archive texts and paths into text that is safe to put on a terminal.
#include "terminal_text.h"
#include "utf16_units.h"

#include <cstdio>
#include <iterator>

#include <utf8.h>

namespace orvane::text {

namespace {

// On Windows the backslash separates folders in every path shown, so it stands as itself there.
#ifdef _WIN32
constexpr bool kEscapeBackslash = false;
#else
// Handed to EscapeBytes by EscapeBytesForTerminal; EscapeForTerminal gets it through the default
// argument of AppendShown.
constexpr bool kEscapeBackslash = true;
#endif

bool IsUnsafeOnTerminal(char32_t code) {
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) ||  // C0, DEL, C1
           code == 0x061C || code == 0x200E || code == 0x200F ||             // bidi marks
           (code >= 0x2028 && code <= 0x202E) ||  // line/paragraph separators, bidi embeddings
           (code >= 0x2066 && code <= 0x2069);    // bidi isolates
}

// `format` must take exactly one unsigned value. The longest text made here is a backslash, "u"
// and four digits, six characters, so the buffer has room to spare.
void AppendEscape(std::string& out, const char* format, unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

void AppendShown(std::string& out, char32_t code, bool escapeBackslash = kEscapeBackslash) {
    if (code == U'\\' && escapeBackslash) {
        out += "\\\\";
    } else if (!IsUnsafeOnTerminal(code)) {
        utf8::append(static_cast<utf8::uint32_t>(code), std::back_inserter(out));
    } else if (code < 0x80) {
        AppendEscape(out, "\\x%02x", static_cast<unsigned>(code));
    } else {
        AppendEscape(out, "\\u%04x", static_cast<unsigned>(code));
    }
}

}  // namespace

std::string EscapeForTerminal(std::u16string_view text) {
    std::string out;
    // A unit takes at most three bytes as plain UTF-8; escapes can need six, and then the string
    // grows.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step below skips the
            // low half, which would otherwise be escaped as unpaired.
            AppendShown(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendEscape(out, "\\u%04x", unit);
        } else {
            AppendShown(out, unit);
        }
    }
    return out;
}

namespace {

std::string EscapeBytes(std::string_view bytes, bool escapeBackslash) {
    std::string out;
    out.reserve(bytes.size());
    auto position = bytes.begin();
    while (position != bytes.end()) {
        // Everything before `invalid` is valid UTF-8, which unchecked::next relies on, as it tests
        // nothing itself.
        const auto invalid = utf8::find_invalid(position, bytes.end());
        while (position != invalid) {
            AppendShown(out, utf8::unchecked::next(position), escapeBackslash);
        }
        if (invalid != bytes.end()) {
            // One bad byte is escaped, then the scan resumes right after it, so valid text that
            // follows still shows. The cast to unsigned char keeps 0xFF from widening to ffffffff.
            AppendEscape(out, "\\x%02x", static_cast<unsigned char>(*position));
            ++position;
        }
    }
    return out;
}

}  // namespace

std::string EscapeBytesForTerminal(std::string_view bytes) {
    return EscapeBytes(bytes, kEscapeBackslash);
}

std::string EscapeTypedForTerminal(std::string_view typed) {
    return EscapeBytes(typed, false);
}

}  // namespace orvane::text
