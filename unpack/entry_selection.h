// Choosing entries by shell-style patterns (-i / -x), and comparing names the way the driver
// writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_entry.h"

namespace orvane {

// The name an entry is written under, as a comparable text: up to its first NUL unit, with every
// '\' read as '/', since both separate folders in a name, and without the empty and "."
// components the writing passes over ("./a//b" is "a/b").
std::u16string ComparableEntryName(std::u16string_view name);

// A name as list shows it, with its escapes ("\x07", "\u0085", "\udc00", and "\\" for a
// backslash) read back; nothing when it holds no escape or one that is not whole.
std::optional<std::u16string> UnescapedListedName(std::u16string_view typed);

// True when `pattern` matches the whole of `name`. '*' matches any run of characters, '/'
// included (as tar matches member names); '?' matches one character; "[...]" one character of
// a set, with ranges ("a-z"), negation ("[!...]" or "[^...]") and a leading ']' taken as itself;
// a '[' that is never closed is an ordinary character. Characters are Unicode code points (a
// surrogate pair is one), compared exactly. Both texts are compared as ComparableEntryName gives
// them, so '\' means '/' in the pattern too, and there is no escape character: "[*]" matches a
// literal '*'.
bool GlobMatches(std::u16string_view pattern, std::u16string_view name);

// The -i and -x patterns of one archive: an entry is taken when it matches some include (or
// there is none) and no exclude. A pattern without '*', '?' or '[' also matches every name
// under the folder it names ("docs" matches "docs/a.txt"), as tar's member names do. Remembers which includes matched, so the ones that matched
// nothing can be reported; make a new one for each archive.
class EntrySelection {
public:
    EntrySelection(std::vector<std::u16string> includes, std::vector<std::u16string> excludes);

    bool Takes(std::u16string_view name);
    // The includes that matched no entry so far, in the order given.
    std::vector<std::u16string> UnmatchedIncludes() const;

private:
    static bool Selects(std::u16string_view pattern, const std::optional<std::u16string>& unescaped,
                        std::u16string_view name);

    std::vector<std::u16string> m_includes;
    std::vector<std::u16string> m_excludes;
    std::vector<std::optional<std::u16string>> m_includesUnescaped;
    std::vector<std::optional<std::u16string>> m_excludesUnescaped;
    std::vector<bool> m_matched;
};

// Which entries `selection` takes, one flag each in table order, judged by the name each is
// written under (up to its first NUL): what unpack extracts and list shows.
std::vector<bool> ChooseEntries(const std::vector<FileEntry>& entries, EntrySelection& selection);

}  // namespace orvane
