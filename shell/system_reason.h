// Why the system refused something, in the words Windows itself uses in the user's language.
#pragma once

#include <string>
#include <system_error>

// The system's message for `error` as UTF-16 (FormatMessageW, the user's language): a Windows
// error code as it is; a C runtime errno through the Windows error it stands for, so that
// reasons never come out in the runtime's English. No line break and no final full stop; empty
// for no error.
std::wstring SystemReasonText(const std::error_code& error);
