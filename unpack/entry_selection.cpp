// Choosing entries by shell-style patterns (-i / -x).
#include "entry_selection.h"

#include "entry_name.h"

#include <optional>
#include <utility>

namespace orvane {

namespace {

// Code points, so '?' takes a whole surrogate pair; an unpaired surrogate stands for itself.
std::u32string CodePoints(std::u16string_view text) {
    std::u32string out;
    // Pairs only shrink the count, so one code point per unit is always room enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out += unit;
        }
    }
    return out;
}

// An unclosed set gives no SetMatch at all, rather than an unmatched one, so that Matches can take
// its '[' as an ordinary character.
struct SetMatch {
    bool matched = false;
    std::size_t next = 0;  // the pattern position after the closing ']'
};

// The set that opens at pattern[open] ('['), tested against `c`; nothing when it is never closed.
std::optional<SetMatch> MatchSet(const std::u32string& pattern, std::size_t open, char32_t c) {
    std::size_t i = open + 1;
    const bool negated = i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^');
    if (negated) {
        ++i;
    }
    bool matched = false;
    bool first = true;
    for (; i < pattern.size(); first = false) {
        // A ']' right after the opening, or after the negation mark, is a member and not the end:
        // "[]a]" takes ']' or 'a'.
        if (pattern[i] == U']' && !first) {
            return SetMatch{matched != negated, i + 1};
        }
        const char32_t low = pattern[i];
        // A '-' just before the closing ']' stands for itself, so "[a-]" takes 'a' or '-'. A
        // reversed range such as "[z-a]" takes nothing.
        if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
            // The scan goes on after a match, because only the closing ']' proves this is a set
            // and tells where the pattern continues.
            matched = matched || (low <= c && c <= pattern[i + 2]);
            i += 3;
        } else {
            matched = matched || low == c;
            ++i;
        }
    }
    return std::nullopt;
}

// Iterative, going back only to the last '*': time grows with the product of the two lengths at
// worst, never exponentially, whatever the pattern.
bool Matches(const std::u32string& pattern, const std::u32string& name) {
    constexpr std::size_t kNoStar = std::u32string::npos;
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t afterStar = kNoStar;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            // The star first takes nothing, and the place is remembered for a retry. It may take
            // '/' as well, so "*.txt" selects "docs/a.txt".
            if (pattern[p] == U'*') {
                afterStar = ++p;
                starName = n;
                continue;
            }
            if (pattern[p] == U'?') {
                ++p;
                ++n;
                continue;
            }
            const std::optional<SetMatch> set =
                pattern[p] == U'[' ? MatchSet(pattern, p, name[n]) : std::nullopt;
            if (set ? set->matched : pattern[p] == name[n]) {
                p = set ? set->next : p + 1;
                ++n;
                continue;
            }
        }
        // Reached on a mismatch, or when the pattern is used up before the name; with no star to
        // stretch, neither can be mended.
        if (afterStar == kNoStar) {
            return false;
        }
        // The last star takes one more character and the rest is tried again. For "*ab" and "aab",
        // 'b' fails against the second 'a', so the star takes the first 'a' and "ab" then matches.
        p = afterStar;
        n = ++starName;
    }
    // Stars left over match nothing, so "a*" takes "a"; anything else left over means the name was
    // too short.
    while (p < pattern.size() && pattern[p] == U'*') {
        ++p;
    }
    return p == pattern.size();
}

// A pattern without '*', '?' or '[' that names a folder takes what lies under it, as tar's
// member names do: "docs" and "docs/" take "docs/a.txt" and "docs\\b\\c.txt".
bool NamesFolderAbove(std::u16string_view pattern, std::u16string_view name) {
    if (pattern.find_first_of(u"*?[") != std::u16string_view::npos) {
        return false;
    }
    std::u16string folder = ComparableEntryName(pattern);
    while (!folder.empty() && folder.back() == u'/') {
        folder.pop_back();
    }
    // A pattern such as "." or "/" has no component left and names no folder to look under.
    if (folder.empty()) {
        return false;
    }
    // The closing '/' keeps "docs" from taking "docs2/a.txt", and "docs" itself is left to
    // GlobMatches.
    folder += u'/';
    return ComparableEntryName(name).rfind(folder, 0) == 0;
}

bool SelectsAsTyped(std::u16string_view pattern, std::u16string_view name) {
    return GlobMatches(pattern, name) || NamesFolderAbove(pattern, name);
}

std::optional<unsigned> HexValue(std::u16string_view digits) {
    unsigned value = 0;
    for (const char16_t digit : digits) {
        const auto at = std::u16string_view(u"0123456789abcdef").find(static_cast<char16_t>(digit | 0x20));
        if (at == std::u16string_view::npos || digit > 0x7f) {
            return std::nullopt;
        }
        // The one caller passes two or four digits, so the value fits one UTF-16 unit: "4A" gives
        // 4 * 16 + 10 = 74.
        value = value * 16 + static_cast<unsigned>(at);
    }
    return value;
}

}  // namespace

// Patterns and names both pass through here before they are compared, so spelling differences in
// the path do not matter: "./docs//a.txt" and "docs\a.txt" both become "docs/a.txt". Case is kept.
std::u16string ComparableEntryName(std::u16string_view name) {
    const std::u16string_view kept = name.substr(0, name.find(u'\0'));
    std::u16string out;
    out.reserve(kept.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t end = kept.find_first_of(u"\\/", start);
        const std::u16string_view component = kept.substr(start, end == std::u16string_view::npos ? end : end - start);
        if (!component.empty() && component != u".") {
            // The separator is added only between components, so leading, trailing and doubled
            // ones disappear.
            if (!out.empty()) {
                out += u'/';
            }
            out += component;
        }
        if (end == std::u16string_view::npos) {
            return out;
        }
        start = end + 1;
    }
}

std::optional<std::u16string> UnescapedListedName(std::u16string_view typed) {
    // Without a backslash the result would equal the typed text, and Selects would only repeat the
    // same test.
    if (typed.find(u'\\') == std::u16string_view::npos) {
        return std::nullopt;
    }
    std::u16string out;
    for (std::size_t at = 0; at < typed.size();) {
        if (typed[at] != u'\\') {
            out += typed[at++];
            continue;
        }
        if (at + 1 >= typed.size()) {
            return std::nullopt;
        }
        const char16_t kind = typed[at + 1];
        const std::size_t digits = kind == u'x' ? 2 : kind == u'u' ? 4 : 0;
        if (kind == u'\\') {
            out += u'\\';
        } else if (digits == 0 || at + 2 + digits > typed.size()) {
            // One unknown or cut-off escape rejects the whole text. A pattern like "docs\a.txt"
            // ends here, as 'a' starts no escape, and is used only as typed.
            return std::nullopt;
        } else if (const std::optional<unsigned> unit = HexValue(typed.substr(at + 2, digits))) {
            out += static_cast<char16_t>(*unit);
        } else {
            return std::nullopt;
        }
        at += 2 + digits;
    }
    return out;
}

bool GlobMatches(std::u16string_view pattern, std::u16string_view name) {
    return Matches(CodePoints(ComparableEntryName(pattern)), CodePoints(ComparableEntryName(name)));
}

// m_matched takes its size from m_includes, as the parameter has been moved from by then;
// m_includes must therefore stay declared before m_matched in the class.
EntrySelection::EntrySelection(std::vector<std::u16string> includes,
                               std::vector<std::u16string> excludes)
    : m_includes(std::move(includes)),
      m_excludes(std::move(excludes)),
      m_matched(m_includes.size(), false) {
    // One element is added per pattern, empty or not, because Takes reads both lists by the same
    // index.
    for (const std::u16string& pattern : m_includes) {
        m_includesUnescaped.push_back(UnescapedListedName(pattern));
    }
    for (const std::u16string& pattern : m_excludes) {
        m_excludesUnescaped.push_back(UnescapedListedName(pattern));
    }
}

// A pattern pasted from list may hold its escapes ("bell\x07.txt"): it selects what it selects
// as typed, and what the name it spells selects.
bool EntrySelection::Selects(std::u16string_view pattern, const std::optional<std::u16string>& unescaped,
                             std::u16string_view name) {
    return SelectsAsTyped(pattern, name) || (unescaped && SelectsAsTyped(*unescaped, name));
}

bool EntrySelection::Takes(std::u16string_view name) {
    bool included = m_includes.empty();
    // The loop does not stop at the first match: every include that fits must be marked, or
    // UnmatchedIncludes would report it wrongly.
    for (std::size_t i = 0; i < m_includes.size(); ++i) {
        if (Selects(m_includes[i], m_includesUnescaped[i], name)) {
            m_matched[i] = true;
            included = true;
        }
    }
    if (!included) {
        return false;
    }
    // Excludes win over includes. An include that matched keeps its mark even when the name is
    // refused here.
    for (std::size_t i = 0; i < m_excludes.size(); ++i) {
        if (Selects(m_excludes[i], m_excludesUnescaped[i], name)) {
            return false;
        }
    }
    return true;
}

// Tells something only once Takes has seen all the names, since the marks are set there. Patterns
// come back as typed, in their given order.
std::vector<std::u16string> EntrySelection::UnmatchedIncludes() const {
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < m_includes.size(); ++i) {
        if (!m_matched[i]) {
            out.push_back(m_includes[i]);
        }
    }
    return out;
}

std::vector<bool> ChooseEntries(const std::vector<FileEntry>& entries, EntrySelection& selection) {
    std::vector<bool> chosen;
    chosen.reserve(entries.size());
    for (const FileEntry& entry : entries) {
        // One flag is stored per entry, in table order, so the result can be read by entry index;
        // each call also updates the selection's marks.
        chosen.push_back(selection.Takes(NameBeforeNul(entry.name)));
    }
    return chosen;
}

}  // namespace orvane
