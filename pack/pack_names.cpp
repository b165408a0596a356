// The names files are stored under when packed, judged so that unpack writes every one of them
// back, on Linux and on Windows.
#include "pack_names.h"

#include <algorithm>


#include "entry_name.h"
#include "messages.h"
#include "utf16_text.h"

namespace orvane::pack {

namespace {

// Characters no Windows file name may hold; ':' and the separators the driver already refuses.
bool IsForbiddenOnWindows(char16_t unit) {
    return (unit >= 1 && unit < 0x20) || unit == u'<' || unit == u'>' || unit == u'"' ||
           unit == u'|' || unit == u'?' || unit == u'*';
}

std::vector<std::u16string_view> Components(std::u16string_view name) {
    std::vector<std::u16string_view> parts;
    std::size_t start = 0;
    for (std::size_t end = name.find(u'\\'); end != name.npos; end = name.find(u'\\', start)) {
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(name.substr(start));
    return parts;
}

}  // namespace

ComponentText StoredComponent(std::string_view bytes) {
    ComponentText result;
    const std::optional<std::u16string> text = platform::Utf8ToUtf16(bytes);
    if (!text) {
        result.problem = _("the name is not valid UTF-8, so it has no exact form in the archive");
    } else if (bytes.find('\\') != bytes.npos) {
        result.problem = _("the name holds '\\', which the archive reads as a folder separator");
    } else {
        result.text = *text;
    }
    return result;
}

std::u16string JoinStoredName(const std::vector<std::u16string>& components) {
    std::u16string name;
    for (const std::u16string& component : components) {
        if (!name.empty()) {
            name += u'\\';
        }
        name += component;
    }
    return name;
}

std::optional<std::string> StoredNameProblem(std::u16string_view name) {
    if (name.find(u':') != name.npos) {
        return _("the name holds ':', which unpack refuses");
    }
    for (std::u16string_view component : Components(name)) {
        if (IsWindowsDeviceName(component)) {
            return _("a Windows device name (CON, NUL, COM1...), which unpack skips on Windows");
        }
        if (std::any_of(component.begin(), component.end(), IsForbiddenOnWindows)) {
            return _("the name holds a character Windows cannot store (< > \" | ? * or a control)");
        }
        if (!component.empty() && (component.back() == u'.' || component.back() == u' ')) {
            return _("a part of the name ends in a dot or a space, which Windows drops");
        }
    }
    if (!IsSafeEntryName(name, NameRules::kWindows)) {  // Windows' rules hold every POSIX one
        return _("unpack would skip this name");
    }
    return std::nullopt;
}

bool StoredNameLess(std::u16string_view a, std::u16string_view b) {
    // The separator sorts before every character, so "a\b" comes before "a-b" and "a.txt".
    auto key = [](char16_t unit) { return unit == u'\\' ? 0 : static_cast<int>(unit) + 1; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char16_t x, char16_t y) { return key(x) < key(y); });
}

}  // namespace orvane::pack
