// The one-line messages orvane writes to stderr.
#include "diagnostics.h"

#include <string>

#include "terminal_text.h"

namespace orvane::cli {

void PrintProblem(std::FILE* out, std::string_view problem, std::string_view path) {
    // The line is put together first and handed over in one fwrite, then flushed. Path is escaped
    // here but problem is not, so text inside problem must already be fit to show.
    std::string line = "orvane: ";
    line += problem;
    line += ": ";
    line += EscapeBytesForTerminal(path);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

void PrintWarning(std::FILE* out, UnpackWarning warning, std::string_view path) {
    PrintProblem(out, WarningTextUtf8(warning), path);
}

}  // namespace orvane::cli
