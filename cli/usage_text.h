// The command line's own texts in the user's language: the help's labels and the usage errors.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace orvane::cli {

// Puts the help of the app and of all its commands into the user's language: labels, group titles,
// the help flag's text. Call once every command and option is added.
void TranslateHelp(CLI::App& app);

// The usage error's message in the user's language; CLI11's English where it is not one of ours.
std::string UsageErrorText(const CLI::ParseError& error);

}  // namespace orvane::cli
