// Judging an entry's name by its text alone, and turning it into a native path piece.
#pragma once

#include <string>
#include <string_view>

#include "path_pieces.h"

namespace orvane {

// The name up to its first NUL unit; the whole name when it holds none.
std::u16string_view NameBeforeNul(std::u16string_view name);

// Which platform's rules a name is judged by: the build's own, or another's (a writer judges
// the names it stores by every platform's rules).
enum class NameRules { kPosix, kWindows };
#ifdef _WIN32
inline constexpr NameRules kNativeNameRules = NameRules::kWindows;
#else
inline constexpr NameRules kNativeNameRules = NameRules::kPosix;
#endif

// Why a name is not written; None for a safe one.
enum class NameProblem {
    None,
    Empty,          // nothing before the first NUL
    Absolute,       // starts with a separator
    Colon,          // a drive or a data stream
    ParentFolder,   // a ".." component
    CurrentFolder,  // "." as the last component: the name of a folder ("." or "sub/."), never a file's
    DotsAndSpaces,  // Windows rules: a component Windows trims to nothing or to ".." (" ", "...", ".. ")
    WindowsDevice,  // Windows rules: a component Windows opens as a device (IsWindowsDeviceName)
};

// Judges a name that could lead outside the output folder, in the order of the enumeration.
// Both '\' and '/' separate components.
NameProblem JudgeEntryName(std::u16string_view name, NameRules rules = kNativeNameRules);

// JudgeEntryName(name, rules) == NameProblem::None.
bool IsSafeEntryName(std::u16string_view name, NameRules rules = kNativeNameRules);

// True when Windows opens a device, not a file, for this one path component: CON, PRN, AUX, NUL,
// COM0-COM9, LPT0-LPT9 (also with the superscript digits 1, 2, 3), CONIN$ and CONOUT$, in any
// case, also followed by an extension or by trailing dots and spaces. Judged on every platform so
// it can be tested anywhere; only the Windows build applies it.
bool IsWindowsDeviceName(std::u16string_view component);

// The name as the file system keeps it. Windows drops the trailing dots and spaces of a path's
// components ("readme.tx." is written as "readme.tx"), so under its rules each component loses
// them here, where the name is made into a path, and the name shown for a written file is the
// one on disk. A "." or ".." component stays as it is; under POSIX rules the name is unchanged.
std::u16string NameAsWritten(std::u16string_view name, NameRules rules = kNativeNameRules);

// The name as a native path piece. On Windows the code units stand as they are. Elsewhere both
// separators become '/', and the units become UTF-8; an unpaired surrogate is written in the
// three-byte form UTF-8 would give it (as WTF-8 does), which no valid UTF-16 name can produce,
// so it cannot collide with another entry's name.
NativeString EntryNameToNative(std::u16string_view name);

// Appends `units` (a piece of a name) to `out` in native form, separators unchanged: UTF-8 as
// EntryNameToNative makes it on POSIX, the units as they stand on Windows. Reuses out's storage.
void AppendNativeUnits(std::u16string_view units, NativeString& out);

// The name's code units as UTF-8, an unpaired surrogate in its three-byte form; separators stay.
std::string NameToUtf8(std::u16string_view name);

}  // namespace orvane
