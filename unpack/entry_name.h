// Judging an entry's name by its text alone, and turning it into a native path piece.
#pragma once

#include <string>
#include <string_view>

#include "path_pieces.h"

namespace orvane {

// The name up to its first NUL unit; the whole name when it holds none.
std::u16string_view NameBeforeNul(std::u16string_view name);

// False for a name that could lead outside the output folder: empty, starting with a separator,
// holding a colon, or holding a ".." component. Both '\' and '/' separate components. On Windows
// also false for a name with a component that Windows takes as a device (IsWindowsDeviceName) or
// turns into ".." by dropping trailing dots and spaces (".. ", "...").
bool IsSafeEntryName(std::u16string_view name);

// True when Windows opens a device, not a file, for this one path component: CON, PRN, AUX, NUL,
// COM0-COM9, LPT0-LPT9 (also with the superscript digits 1, 2, 3), CONIN$ and CONOUT$, in any
// case, also followed by an extension or by trailing dots and spaces. Judged on every platform so
// it can be tested anywhere; only the Windows build applies it.
bool IsWindowsDeviceName(std::u16string_view component);

// The name as a native path piece. On Windows the code units stand as they are. Elsewhere both
// separators become '/', and the units become UTF-8; an unpaired surrogate is written in the
// three-byte form UTF-8 would give it (as WTF-8 does), which no valid UTF-16 name can produce,
// so it cannot collide with another entry's name.
NativeString EntryNameToNative(std::u16string_view name);

}  // namespace orvane
