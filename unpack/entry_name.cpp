// Judging an entry's name by its text alone, and turning it into a native path piece.
#include "entry_name.h"
#include "utf16_units.h"

#include <algorithm>

namespace orvane {

namespace {

// Decides from a name's text alone whether it may become a path below the output folder, and
// converts names to native form or UTF-8. JudgeEntryName runs its tests in a fixed order and gives
// the first problem found; the tests that look at single components go through AnyComponent.
// NameAsWritten and the conversion functions judge nothing, so a name has to be judged before its
// converted form is used as a path. No state is kept between calls.
bool IsSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

// Expects a code of at most 0x10FFFF. Surrogate values are not refused but take the three-byte
// branch, which AppendUtf8Units relies on for unpaired ones. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf8Units(std::u16string_view units, std::string& out) {
    // Three bytes per unit is the worst case, since a surrogate pair needs four bytes for its two
    // units; the loop therefore never has to grow the string.
    out.reserve(out.size() + units.size() * 3);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The low half is then skipped, or
            // it would be written again as an unpaired one.
            const char32_t code = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            AppendUtf8(out, code);
            ++i;
        } else {
            AppendUtf8(out, unit);  // a lone surrogate too: the three-byte form
        }
    }
}

char16_t AsciiUpper(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

// Only `text` is folded, so `upper` must already be in upper case: a lower-case letter in it could
// never match.
bool EqualsIgnoringAsciiCase(std::u16string_view text, std::u16string_view upper) {
    if (text.size() != upper.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AsciiUpper(text[i]) != upper[i]) {
            return false;
        }
    }
    return true;
}

bool IsDeviceDigit(char16_t unit) {
    // Windows also reads the superscript digits one, two and three as port numbers; COM0 and
    // LPT0 are reserved too.
    return (unit >= u'0' && unit <= u'9') || unit == u'\u00B9' || unit == u'\u00B2' ||
           unit == u'\u00B3';
}

// Windows drops trailing dots and spaces, so ".. " or "..." could reach the parent folder, and
// " " or ". " would name the folder that holds it. "." alone is the folder itself, passed over.
bool IsDotsAndSpaces(std::u16string_view component) {
    // An empty component does not count, so doubled or trailing separators are no problem here.
    return !component.empty() && component != u"." && component.find_first_not_of(u". ") == component.npos;
}

bool IsTrimmedByWindows(char16_t unit) {
    return unit == u'.' || unit == u' ';
}

template <typename Judge>
bool AnyComponent(std::u16string_view name, Judge judge) {
    std::size_t start = 0;
    // The `<=` lets the empty component after a trailing separator be judged too: "a/" gives "a",
    // then "".
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) {
            ++end;
        }
        if (judge(name.substr(start, end - start))) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

std::u16string_view NameBeforeNul(std::u16string_view name) {
    return name.substr(0, name.find(u'\0'));
}

NameProblem JudgeEntryName(std::u16string_view name, NameRules rules) {
    if (name.empty()) {
        return NameProblem::Empty;
    }
    if (IsSeparator(name.front())) {
        return NameProblem::Absolute;
    }
    // A colon anywhere in the name is refused, under POSIX rules as well.
    if (name.find(u':') != name.npos) {
        return NameProblem::Colon;
    }
    if (AnyComponent(name, [](std::u16string_view component) { return component == u".."; })) {
        return NameProblem::ParentFolder;
    }
    // Only the last component matters: "./a" passes and "a/." does not. A trailing separator
    // leaves an empty last component, which passes this test.
    if (const std::size_t last = name.find_last_of(u"\\/"); name.substr(last == name.npos ? 0 : last + 1) == u".") {
        return NameProblem::CurrentFolder;
    }
    // The test also matches "..", so it stays after the ParentFolder check, which gives that name
    // its more exact reason.
    if (rules == NameRules::kWindows && AnyComponent(name, IsDotsAndSpaces)) {
        return NameProblem::DotsAndSpaces;
    }
    if (rules == NameRules::kWindows && AnyComponent(name, IsWindowsDeviceName)) {
        return NameProblem::WindowsDevice;
    }
    return NameProblem::None;
}

bool IsSafeEntryName(std::u16string_view name, NameRules rules) {
    return JudgeEntryName(name, rules) == NameProblem::None;
}

bool IsWindowsDeviceName(std::u16string_view component) {
    // The device is named by what stands before the first dot, less trailing spaces: "nul.txt",
    // "NUL ", "Nul .tar.gz" and "nul..." all open the null device.
    std::u16string_view base = component.substr(0, component.find(u'.'));
    while (!base.empty() && base.back() == u' ') {
        base.remove_suffix(1);
    }
    static constexpr std::u16string_view kFixedNames[] = {u"CON", u"PRN", u"AUX", u"NUL",
                                                          u"CONIN$", u"CONOUT$"};
    for (std::u16string_view device : kFixedNames) {
        if (EqualsIgnoringAsciiCase(base, device)) {
            return true;
        }
    }
    // Exactly four units are needed, so "COM" and "COM10" are ordinary names.
    return base.size() == 4 && IsDeviceDigit(base[3]) &&
           (EqualsIgnoringAsciiCase(base.substr(0, 3), u"COM") ||
            EqualsIgnoringAsciiCase(base.substr(0, 3), u"LPT"));
}

std::u16string NameAsWritten(std::u16string_view name, NameRules rules) {
    std::u16string written(name);
    if (rules != NameRules::kWindows) {
        return written;
    }
    // Components are trimmed from last to first, so an erase moves only text already dealt with
    // and earlier positions stay valid: "a. /b." becomes "a. /b", then "a/b".
    std::size_t end = written.size();
    while (true) {
        // With a leading separator `end` reaches 0, and `end - 1` would wrap round and search the
        // whole string again; the guard ends the walk instead.
        const std::size_t start = end == 0 ? std::u16string::npos : written.find_last_of(u"\\/", end - 1);
        const std::size_t first = start == std::u16string::npos ? 0 : start + 1;
        const std::u16string_view component(written.data() + first, end - first);
        if (component != u"." && component != u"..") {
            std::size_t kept = end;
            while (kept > first && IsTrimmedByWindows(written[kept - 1])) {
                --kept;
            }
            written.erase(kept, end - kept);
        }
        if (start == std::u16string::npos) {
            return written;
        }
        end = start;
    }
}

NativeString EntryNameToNative(std::u16string_view name) {
    NativeString out;
    AppendNativeUnits(name, out);
#ifndef _WIN32
    std::replace(out.begin(), out.end(), '\\', '/');  // a backslash is one byte in UTF-8
#endif
    return out;
}

void AppendNativeUnits(std::u16string_view units, NativeString& out) {
#ifdef _WIN32
    out.append(units.begin(), units.end());
#else
    AppendUtf8Units(units, out);
#endif
}

std::string NameToUtf8(std::u16string_view name) {
    std::string out;
    AppendUtf8Units(name, out);
    return out;
}

}  // namespace orvane
