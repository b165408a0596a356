// The one-line messages orvane writes to stderr.
#pragma once

#include <cstdio>
#include <string_view>

#include "unpack_platform.h"

namespace orvane::cli {

// "orvane: <the warning's exact text>: <path>", the path as the user gave it, made safe to show.
void PrintWarning(std::FILE* out, UnpackWarning warning, std::string_view path);

// "orvane: <problem>: <path>" for the troubles the warnings do not cover.
void PrintProblem(std::FILE* out, std::string_view problem, std::string_view path);

}  // namespace orvane::cli
