// Writing orvane's text to standard output and standard error, and what it needs to know about
// the terminal they go to. The commands pass UTF-8 text; each platform delivers it in its own way.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace orvane::platform {

// Called once, first thing in main. On Windows: standard output and standard error in binary mode
// (UTF-8 and cat's data pass unchanged, lines end in LF), and escape sequences switched on for a
// console so the progress line can erase itself. Nothing to do on POSIX systems.
void PrepareStandardStreams();

// Writes UTF-8 text to `out` (stdout or stderr). On a Windows console the text goes through
// WriteConsoleW as UTF-16, so every character shows whatever the console's code page; anywhere
// else (a file, a pipe, any POSIX system) the UTF-8 bytes are written as they are.
void WriteText(std::FILE* out, std::string_view utf8);

// True when `out` is a terminal that takes escape sequences (on Windows, a console with virtual
// terminal processing on).
bool IsTerminal(std::FILE* out);

// The terminal's width in columns; 0 when `out` is no terminal or the width cannot be measured.
std::size_t TerminalColumns(std::FILE* out);

// Bytes as they are to standard output, bypassing stdio: binary-safe, nothing buffered that a
// later failure could lose. The OS reason when a write fails.
std::error_code WriteStandardOutputBytes(const char* data, std::size_t size);

}  // namespace orvane::platform
