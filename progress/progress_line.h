// The progress bar's line, laid out to fit the terminal's width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::progress {

struct ProgressFigures {
    std::uint64_t done = 0;   // bytes written so far; beyond `total` shows as complete
    std::uint64_t total = 0;  // bytes the archive's entries declare
    double seconds = 0;       // since the archive was opened
};

// "[#######.................]  35%  12.3 / 35.0 MiB  4.5 MiB/s  0:05 left  label", at most
// `columns` display columns wide. When that is too wide, the label is shortened in its middle
// (down to 12 columns) and the bar narrowed (down to 8 cells); then the sizes go, then the rate,
// the label, the time left and the bar, in that order. The share in per cent always stays.
std::string ProgressLine(const ProgressFigures& figures, std::string_view label,
                         std::size_t columns);

}  // namespace orvane::progress
