// The exit statuses of orvane, shared by every command.
#pragma once

namespace orvane::report {

inline constexpr int kExitClean = 0;    // nothing went wrong
inline constexpr int kExitWarning = 1;  // at least one warning line was written to stderr
inline constexpr int kExitUsage = 2;    // the command line itself was wrong

}  // namespace orvane::report
