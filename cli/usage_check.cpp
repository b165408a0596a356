// The words of a command line checked before CLI11 parses them.
#include "usage_check.h"

#include <map>

#include "messages.h"
#include "terminal_text.h"

namespace orvane::cli {

namespace {

std::string Quoted(const std::string& word) {
    return "'" + text::EscapeBytesForTerminal(word) + "'";
}

// The reason the option's checks give for `value`, or nothing when they take it.
std::optional<std::string> RefusedValue(CLI::Option& option, std::string value) {
    for (int index = 0;; ++index) {
        CLI::Validator* check = nullptr;
        try {
            check = option.get_validator(index);
        } catch (const CLI::OptionNotFound&) {
            return std::nullopt;
        }
        if (std::string reason = (*check)(value); !reason.empty()) {
            return reason;
        }
    }
}

// Flags expect no item; every other option one (a repeated -i is one each time).
bool TakesValue(const CLI::Option& option) {
    return option.get_items_expected_min() > 0;
}

struct OptionWord {
    std::string name;                  // "-j", "--jobs"
    std::optional<std::string> value;  // "-j4", "--jobs=4"
};

// "--name=value", "--name", "-j4", "-q": the option a word names. A cluster of short flags
// ("-qk") names each in turn; the first one that takes a value takes the rest of the word.
// `given` counts how often each option has been named so far: one that takes a single value
// (not a repeatable -i) may be named once.
std::optional<UsageProblem> CheckOptionWord(CLI::App& command, const std::string& word, int& next,
                                            int argc, char** argv, std::map<const CLI::Option*, int>& given) {
    std::vector<OptionWord> named;
    if (word.rfind("--", 0) == 0) {
        const std::size_t equals = word.find('=');
        named.push_back({word.substr(0, equals),
                         equals == std::string::npos ? std::nullopt
                                                     : std::optional<std::string>(word.substr(equals + 1))});
    } else {
        for (std::size_t at = 1; at < word.size(); ++at) {
            const std::string name = std::string("-") + word[at];
            const CLI::Option* option = command.get_option_no_throw(name);
            if (option != nullptr && TakesValue(*option) && at + 1 < word.size()) {
                named.push_back({name, word.substr(at + 1)});
                break;
            }
            named.push_back({name, std::nullopt});
        }
    }
    const std::string commandName = command.get_parent() != nullptr ? command.get_name() : "";
    for (const OptionWord& each : named) {
        CLI::Option* option = command.get_option_no_throw(each.name);
        if (option == nullptr || option->get_positional() ||
            (option->get_lnames().empty() && option->get_snames().empty())) {
            return UsageProblem{commandName, Fill(_("unknown option {word}"), {{"word", Quoted(word)}})};
        }
        if (!TakesValue(*option)) {
            continue;
        }
        if (++given[option] > 1 && option->get_expected_max() == 1) {
            return UsageProblem{commandName, Fill(_("{option}: given more than once; it takes one value"),
                                                  {{"option", each.name}})};
        }
        std::optional<std::string> value = each.value;
        if (!value) {
            if (next >= argc) {
                return UsageProblem{commandName, Fill(_("{option}: a value is missing"), {{"option", each.name}})};
            }
            value = argv[next++];
        }
        if (const std::optional<std::string> reason = RefusedValue(*option, *value)) {
            return UsageProblem{commandName, each.name + ": " + *reason};
        }
    }
    return std::nullopt;
}

CLI::App* NamedCommand(CLI::App& app, const std::string& word) {
    for (CLI::App* command : app.get_subcommands({})) {
        if (command->check_name(word)) {
            return command;
        }
    }
    return nullptr;
}

}  // namespace

std::string CommandWord(const CLI::App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.size() > 1 && word[0] == '-') {
            continue;
        }
        const CLI::App* named = NamedCommand(const_cast<CLI::App&>(app), word);
        return named != nullptr ? named->get_name() : std::string();  // "unmount" for "umount"

    }
    return {};
}

std::optional<UsageProblem> FirstUsageProblem(CLI::App& app, int argc, char** argv) {
    CLI::App* command = &app;
    bool optionsDone = false;
    std::map<const CLI::Option*, int> given;
    for (int i = 1; i < argc;) {
        const std::string word = argv[i++];
        if (optionsDone || word.size() < 2 || word[0] != '-') {
            if (command == &app) {
                CLI::App* named = NamedCommand(app, word);
                if (named == nullptr) {
                    return std::nullopt;  // an unknown command has a report of its own
                }
                command = named;
            }
            continue;
        }
        if (word == "--") {
            optionsDone = true;
            continue;
        }
        if (std::optional<UsageProblem> problem = CheckOptionWord(*command, word, i, argc, argv, given)) {
            return problem;
        }
    }
    return std::nullopt;
}

std::string UsageProblemLines(const UsageProblem& problem) {
    std::string out = "orvane: ";
    if (!problem.command.empty()) {
        out += problem.command + ": ";
    }
    out += problem.text + "\n";
    out += problem.command.empty()
               ? std::string(_("Run 'orvane help' for more information."))
               : Fill(_("Run 'orvane help {command}' for more information."), {{"command", problem.command}});
    return out + "\n";
}

}  // namespace orvane::cli
