// What orvane says about a command it does not know.
#include "command_names.h"

#include <algorithm>
#include <limits>

#include "messages.h"
#include "terminal_text.h"

namespace orvane::cli {

namespace {

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of two
// neighbouring characters each cost one.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b; the extra
    // row and column stand for the empty prefixes. Characters are bytes here, so a wrong non-ASCII
    // letter can cost more than one edit.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The three ways to reach this cell are dropping a character of a, inserting one of b,
            // or pairing the two, which is free when they match. All three cells are already
            // filled, because rows and columns run upwards.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap reaches back two rows and two columns, hence the bounds on i and j. For
            // unpcak against unpack it costs 1, where two substitutions would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> NearestCommand(std::string_view typed, const std::vector<std::string>& known) {
    // With two edits allowed, a typed two-letter word would match every other two-letter word.
    const std::size_t allowed = typed.size() <= 3 ? 1 : 2;
    std::optional<std::string> nearest;
    std::size_t best = std::numeric_limits<std::size_t>::max();
    for (const std::string& name : known) {
        const std::size_t distance = EditDistance(typed, name);
        // On a tie the earlier name in `known` stays, since only a smaller distance replaces it.
        // For lst the limit is 1: list is one edit away and is taken, test is two away and is not.
        if (distance <= allowed && distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

std::string UnknownCommandMessage(std::string_view typed, const std::vector<std::string>& known) {
    // Escaped only for showing; the search below compares the text as typed.
    const std::string shown = text::EscapeBytesForTerminal(typed);
    if (const std::optional<std::string> nearest = NearestCommand(typed, known)) {
        return "orvane: " + Fill(_("unknown command '{typed}'; did you mean '{nearest}'?"),
                                 {{"typed", shown}, {"nearest", *nearest}});
    }
    return "orvane: " + Fill(_("unknown command '{typed}'; see 'orvane --help'"), {{"typed", shown}});
}

std::string LeftOutCommandMessage(std::string_view command) {
#ifdef _WIN32
    const char* text = _("the command '{command}' is not available on Windows");
#else
    // A POSIX build without the command is the WebAssembly one (the Node package).
    const char* text = _("the command '{command}' is not available in this build");
#endif
    // The name is filled in after the text is chosen, so both texts must keep the {command}
    // placeholder.
    return "orvane: " + Fill(text, {{"command", text::EscapeBytesForTerminal(command)}});
}

std::string LeftOutCommandsNote(const std::vector<std::string>& commands) {
    if (commands.empty()) {
        return {};
    }
    std::string listed;
    for (const std::string& command : commands) {
        // The comma goes in front of a name unless the list is still empty, so pack and cat give
        // "pack, cat" with none at the end.
        listed += (listed.empty() ? "" : ", ") + command;
    }
#ifdef _WIN32
    const char* text = _("Not available on Windows: {commands}.");
#else
    const char* text = _("Not available in this build: {commands}.");
#endif
    return Fill(text, {{"commands", listed}});
}

}  // namespace orvane::cli
