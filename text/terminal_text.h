// Turning archive texts and paths into text that is safe to put on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace orvane::text {

// UTF-8 for the terminal. Characters that could move the cursor, recolour the screen or reorder
// what the user reads (C0 and C1 controls, DEL, line and paragraph separators, bidirectional
// controls) are escaped, as is the backslash itself so every escape reads back unambiguously:
// "\x1b" for C0 and DEL, "\u0085" for the others, "\\" for a backslash (not on Windows, where
// the backslash is the separator of every path shown). An unpaired surrogate
// cannot be shown and is written as its escape, e.g. "\udc00".
std::string EscapeForTerminal(std::u16string_view text);

// The same for bytes that ought to be UTF-8 (paths from the command line): a byte that is not
// part of a valid sequence is written as "\xNN" (always 80 to ff, so never confused with C0).
std::string EscapeBytesForTerminal(std::string_view bytes);

// The same for what the user typed, repeated to them (a pattern that matched nothing): a
// backslash stands as itself, so the text reads exactly as typed, escapes of list included.
std::string EscapeTypedForTerminal(std::string_view typed);

}  // namespace orvane::text
