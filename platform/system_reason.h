// Why the system refused something, in the system's own words in the user's language: the text
// every report line and warning box puts in parentheses after what went wrong.
#pragma once

#include <string>
#include <system_error>

namespace orvane::platform {

// The reason as UTF-8, no line break and no final full stop; empty for no error.
// POSIX: the C library's text (strerror, in the locale's language).
// Windows: FormatMessageW in the user's language, never the C runtime's English: a Windows error
// as it is, an errno value through the Windows error it stands for.
std::string SystemReason(const std::error_code& error);

#ifdef _WIN32
// The same as UTF-16, for the dialog's boxes.
std::wstring SystemReasonWide(const std::error_code& error);
#endif

}  // namespace orvane::platform
