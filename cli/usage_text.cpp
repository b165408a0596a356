// The command line's own texts in the user's language: the help's labels and the usage errors.
#include "usage_text.h"

#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include "display_width.h"
#include "messages.h"

namespace orvane::cli {

namespace {

// CLI11's formatter, with its left column padded by the columns a text takes on screen rather than
// its bytes: a Korean label is three bytes a character but two columns.
class ColumnFormatter final : public CLI::Formatter {
public:
    std::string make_option(const CLI::Option* option, bool isPositional) const override {
        std::string line = "  " + make_option_name(option, isPositional) + make_option_opts(option);
        const std::string description = make_option_desc(option);
        if (!description.empty()) {
            const std::size_t width = text::DisplayWidth(line);
            const std::size_t column = get_column_width();
            line += width < column ? std::string(column - width, ' ')
                                   : "\n" + std::string(column, ' ');
            line += description;
        }
        return line + "\n";
    }

    // A command by its own name only: its other names ("umount") are habits that work, not
    // entries of the list, which the shell completions read.
    std::string make_subcommand(const CLI::App* command) const override {
        std::stringstream out;
        CLI::detail::format_help(out, command->get_name(), command->get_description(), get_column_width());
        return out.str();
    }
};

}  // namespace

void TranslateHelp(CLI::App& app) {
    auto formatter = std::make_shared<ColumnFormatter>();
    // The words CLI11 puts into the help, by the keys it looks them up with.
    formatter->label("Usage", _("Usage"));
    formatter->label("OPTIONS", _("OPTIONS"));
    formatter->label("SUBCOMMAND", _("COMMAND"));
    formatter->label("SUBCOMMANDS", _("COMMANDS"));
    formatter->label("Positionals", _("Positionals"));
    formatter->label("REQUIRED", _("REQUIRED"));
    formatter->label("TEXT", _("TEXT"));

    std::vector<CLI::App*> apps = {&app};
    for (std::size_t next = 0; next < apps.size(); ++next) {
        for (CLI::App* command : apps[next]->get_subcommands({})) {
            command->group(_("Subcommands"));
            apps.push_back(command);
        }
    }
    for (CLI::App* each : apps) {
        each->formatter(formatter);
        // CLI11's default group, and its help flag's text.
        for (CLI::Option* option : each->get_options({})) {
            if (option->get_group() == "Options") {
                option->group(_("Options"));
            }
        }
        if (CLI::Option* help = each->get_help_ptr()) {
            help->description(_("Print this help message and exit"));
        }
    }
}

namespace {

// CLI11's messages, as it words them, and ours with the same places.
struct UsageError {
    const char* english;  // a regular expression over CLI11's message
    const char* ours;     // marked for translation; {1}, {2}: the expression's groups
};

constexpr UsageError kUsageErrors[] = {
    {"A subcommand is required", N_("a command is required")},
    {"(.+) is required", N_("{1} is required")},
    {"The following arguments? (?:was|were) not expected: (.+)", N_("unexpected argument: {1}")},
    {"(.+): [0-9]+ required .+ missing", N_("{1}: a value is missing")},
};

}  // namespace

std::string UsageErrorText(const CLI::ParseError& error) {
    const std::string english = error.what();
    for (const UsageError& known : kUsageErrors) {
        std::smatch match;
        if (std::regex_match(english, match, std::regex(known.english))) {
            const std::string first = match.size() > 1 ? match[1].str() : "";
            const std::string second = match.size() > 2 ? match[2].str() : "";
            return Fill(_(known.ours), {{"1", first}, {"2", second}});
        }
    }
    return english;
}

}  // namespace orvane::cli
