// The archives that list and info show, each opened with any trouble reported on stderr.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "archive_path.h"
#include "console_output.h"
#include "diagnostics.h"
#include "exit_codes.h"
#include "hv3_reader.h"
#include "json_text.h"
#include "terminal_text.h"
#include "utf16_text.h"
#include "walls.h"

namespace orvane::cli {

// Each archive's text, headed by "==> ARCHIVE <==" and parted by a blank line when there are
// several (as head shows several files); or with `json` one array, whatever the count, of each
// archive's document with "archive" (the word as given) as its first key, so a script reads one
// shape. `text(reader, out, problem)` writes to `out`; `document(reader, argument, problem)` returns an
// object; either sets `problem` after telling one on stderr. An archive that cannot be opened gets
// its line on stderr and no place on stdout; the others are still shown. An archive cut short is
// shown as far as it goes
// after its one line on stderr, and fails the command.
// `keepEntries` false opens each archive without keeping its entries (CHv3Reader::KeepEntries),
// for what shows the header record alone.
template <typename Text, typename Json>
inline int ShowArchives(const std::vector<std::string>& arguments, bool json, Text text, Json document,
                        bool keepEntries = true) {
    ConfineToArchives(arguments);
    const bool several = arguments.size() > 1;
    bool problem = false;
    bool first = true;
    if (json) {
        platform::WriteText(stdout, "[");
    }
    for (const std::string& argument : arguments) {
        CHv3Reader reader;
        reader.KeepEntries(keepEntries);
        if (!open::OpenArchiveArgument(argument, reader)) {
            problem = true;
            continue;
        }
        if (json) {
            const std::u16string name = platform::Utf8ToUtf16Replacing(argument);
            const text::JsonTexts texts({name});
            const std::string body = document(reader, argument, problem);
            platform::WriteText(stdout, std::string(first ? "" : ",") + "{\"archive\":" +
                                  texts.Dump(nlohmann::ordered_json(texts.Value(name))) +
                                  (body.size() > 2 ? "," : "") + body.substr(1));
        } else {
            if (several) {
                platform::WriteText(stdout, (first ? "==> " : "\n==> ") + text::EscapeBytesForTerminal(argument) + " <==\n");
            }
            text(reader, argument, stdout, problem);
        }
        first = false;
        problem = problem || reader.Cut();  // told on stderr when it was opened
    }
    if (json) {
        platform::WriteText(stdout, "]\n");
    }
    const int written = report::FinishStandardOutput();
    return problem ? report::kExitWarning : written;
}

}  // namespace orvane::cli
