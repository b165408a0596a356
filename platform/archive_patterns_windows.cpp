// Wildcards in archive paths on Windows: cmd.exe passes them on as typed, so orvane.exe finds the
// files itself, as Explorer would list them.
#include "archive_patterns.h"

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>

#include "windows_text.h"

namespace orvane::platform {

namespace {

// Where the last component starts: after the last separator or a drive's colon.
std::size_t LastComponentStart(std::wstring_view path) {
    const std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring_view::npos ? 0 : separator + 1;
}

bool HasWildcard(std::wstring_view text) {
    return text.find_first_of(L"*?") != std::wstring_view::npos;
}

wchar_t Upper(wchar_t c) {
    wchar_t mapped = c;
    ::CharUpperBuffW(&mapped, 1);
    return mapped;
}

// '*' any run of characters, '?' one character, letters in any case. FindFirstFileW also
// matches the short 8.3 names ("*.hv3" finds "notes.hv3x" through "NOTES~1.HV3"), so every long
// name it gives is judged again here.
bool Matches(std::wstring_view pattern, std::wstring_view name) {
    std::size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || Upper(pattern[p]) == Upper(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::wstring_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') {
        ++p;
    }
    return p == pattern.size();
}

std::vector<std::wstring> MatchingNames(const std::wstring& pattern) {
    const std::wstring_view namePattern = std::wstring_view(pattern).substr(LastComponentStart(pattern));
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    constexpr DWORD kLeftOut = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
        if ((found.dwFileAttributes & kLeftOut) == 0 && Matches(namePattern, found.cFileName)) {
            names.emplace_back(found.cFileName);
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return ::StrCmpLogicalW(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

}  // namespace

std::vector<std::string> ExpandArchivePatterns(const std::vector<std::string>& words) {
    std::vector<std::string> expanded;
    for (const std::string& word : words) {
        const std::wstring wide = WideFromUtf8(word);
        const std::size_t nameStart = LastComponentStart(wide);
        const std::vector<std::wstring> names =
            HasWildcard(std::wstring_view(wide).substr(nameStart)) ? MatchingNames(wide) : std::vector<std::wstring>{};
        if (names.empty()) {
            expanded.push_back(word);
            continue;
        }
        for (const std::wstring& name : names) {
            expanded.push_back(Utf8FromWide(wide.substr(0, nameStart) + name));
        }
    }
    return expanded;
}

bool IsUnmatchedPattern(std::string_view word) {
    const std::wstring wide = WideFromUtf8(word);
    return HasWildcard(std::wstring_view(wide).substr(LastComponentStart(wide)));
}

}  // namespace orvane::platform
