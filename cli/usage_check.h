// The words of a command line checked before CLI11 parses them, so a usage error names the word
// that is wrong and what was expected instead of what CLI11 happened to notice first.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace orvane::cli {

struct UsageProblem {
    std::string command;  // the command the word was given to; empty before any command
    std::string text;     // in the user's language, without "orvane: " and the command
};

// The first word that no option of its command knows, or an option's value that its checks
// refuse (each option's own CLI11 checks, which return our texts), or an option missing its
// value. Nothing when the words look right; CLI11 then parses them and has the last word.
std::optional<UsageProblem> FirstUsageProblem(CLI::App& app, int argc, char** argv);

// The command the words name, if any (the first word that is not an option), by its own name.
std::string CommandWord(const CLI::App& app, int argc, char** argv);

// "orvane: COMMAND: TEXT" (or "orvane: TEXT"), then the line that says where help is.
std::string UsageProblemLines(const UsageProblem& problem);

}  // namespace orvane::cli
