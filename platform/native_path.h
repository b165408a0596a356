// Paths from command-line words (UTF-8) and back to UTF-8 for messages, on every platform: on
// Windows through UTF-16 (never the ANSI code page), elsewhere the bytes as they are.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "entry_name.h"
#include "entry_selection.h"
#ifdef _WIN32
#include "windows_text.h"
#endif

namespace orvane::platform {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
#ifdef _WIN32
    return std::filesystem::path(WideFromUtf8(utf8));
#else
    return std::filesystem::path(std::string(utf8));
#endif
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return Utf8FromWide(path.native());
#else
    return path.native();
#endif
}

// The separator shown between folders, and the ones a user of this platform types.
#ifdef _WIN32
inline constexpr char kShownSeparator = '\\';
inline constexpr const char* kTypedSeparators = "\\/";
#else
inline constexpr char kShownSeparator = '/';
inline constexpr const char* kTypedSeparators = "/";
#endif

// An entry's name as list and the report lines show it: on POSIX the name unpack writes, every
// '\' as '/', the one separator there, and without the empty and "." components the writing
// passes over ("./a//b" as "a/b"), so a name pasted back from the screen is the one unpack
// writes; a leading separator stays, since such a name is refused, not written elsewhere. On
// Windows as stored, since '\' and '/' both separate folders there. A NUL and what follows it
// stay, to be escaped for the terminal.
inline std::u16string ListedEntryName(std::u16string_view name) {
#ifdef _WIN32
    return std::u16string(name);
#else
    std::u16string shown;
    shown.reserve(name.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find_first_of(u"\\/", start);
        const std::u16string_view component = name.substr(start, end == std::u16string_view::npos ? end : end - start);
        if (start == 0 && end == 0) {
            shown += u'/';  // absolute: shown so, to be refused as such
        } else if (!component.empty() && component != u".") {
            if (!shown.empty() && shown.back() != u'/') {
                shown += u'/';
            }
            shown += component;
        }
        if (end == std::u16string_view::npos) {
            return shown.empty() ? std::u16string(name) : shown;  // "." stays itself
        }
        start = end + 1;
    }
#endif
}

// An entry's name as the path it is written under, with this platform's separator: on Windows
// without the trailing dots and spaces the system drops from each component.
inline std::u16string ShownEntryName(std::u16string_view name) {
    std::u16string shown = NameAsWritten(ComparableEntryName(name));
#ifdef _WIN32
    std::replace(shown.begin(), shown.end(), u'/', u'\\');
#endif
    return shown;
}

}  // namespace orvane::platform
