// What orvane says about a command it does not know: the nearest known one, if any is close.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::cli {

// The known command nearest to `typed` (edit distance, a swap of two neighbours counting as
// one), when it is close enough to be a slip: one edit for names of up to three characters,
// two for longer ones.
std::optional<std::string> NearestCommand(std::string_view typed, const std::vector<std::string>& known);

// "orvane: unknown command 'unpak'; did you mean 'unpack'?", or "...; see 'orvane --help'" when
// nothing is near. No line end; `typed` is made safe to show.
std::string UnknownCommandMessage(std::string_view typed, const std::vector<std::string>& known);

// "orvane: the command 'pack' is not available on Windows" (elsewhere: "... in this build"): for
// a command of orvane that this build leaves out. No line end.
std::string LeftOutCommandMessage(std::string_view command);
// The help's last line in a build that leaves out `commands`: which they are. Empty for none.
std::string LeftOutCommandsNote(const std::vector<std::string>& commands);

}  // namespace orvane::cli
