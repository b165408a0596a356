// The progress bar's line, laid out to fit the terminal's width.
#include "progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "display_width.h"
#include "messages.h"

namespace orvane::progress {

namespace {

constexpr std::size_t kMinBarCells = 8;
constexpr std::size_t kMaxBarCells = 24;
constexpr std::size_t kMinLabelWidth = 12;
// Spare columns go to the label up to this width before the bar grows, then to the bar, then to
// the rest of the label: a usual name is shown whole, and a very long one leaves the bar its room.
constexpr std::size_t kComfortableLabelWidth = 30;
constexpr std::string_view kGap = "  ";
constexpr double kMebibyte = 1024.0 * 1024.0;

// Which pieces a line shows besides the share in per cent.
struct Layout {
    bool bar;
    bool sizes;
    bool rate;
    bool timeLeft;
    bool label;
};

// From the fullest to the barest; the first one that fits is drawn.
constexpr Layout kLayouts[] = {
    {.bar = true, .sizes = true, .rate = true, .timeLeft = true, .label = true},
    {.bar = true, .sizes = false, .rate = true, .timeLeft = true, .label = true},
    {.bar = true, .sizes = false, .rate = false, .timeLeft = true, .label = true},
    {.bar = true, .sizes = false, .rate = false, .timeLeft = true, .label = false},
    {.bar = true, .sizes = false, .rate = false, .timeLeft = false, .label = false},
    {.bar = false, .sizes = false, .rate = false, .timeLeft = false, .label = false},
};

// The texts of the pieces, all ASCII: their length is their width.
struct Pieces {
    double fraction;
    std::string percent;
    std::string sizes;
    std::string rate;
    std::string timeLeft;
};

template <typename... Values>
std::string Format(const char* format, Values... values) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// "m:ss" or "h:mm:ss"; "--:--" while no byte has been written to measure a rate by.
std::string Clock(std::uint64_t done, std::uint64_t total, double seconds) {
    if (done == total) {
        return "0:00";
    }
    if (done == 0 || seconds <= 0) {
        return "--:--";
    }
    const double left = static_cast<double>(total - done) * seconds / static_cast<double>(done);
    const auto whole = static_cast<unsigned long long>(std::ceil(std::min(left, 1e15)));
    if (whole >= 3600) {
        return Format("%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60);
    }
    return Format("%llu:%02llu", whole / 60, whole % 60);
}

std::string TimeLeft(std::uint64_t done, std::uint64_t total, double seconds) {
    return Fill(_("{time} left"), {{"time", Clock(done, total, seconds)}});
}

Pieces MakePieces(const ProgressFigures& figures) {
    const std::uint64_t done = std::min(figures.done, figures.total);
    Pieces pieces;
    pieces.fraction =
        figures.total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(figures.total);
    pieces.percent = Format("%3d%%", static_cast<int>(pieces.fraction * 100.0));
    pieces.sizes = Format("%.1f / %.1f MiB", static_cast<double>(done) / kMebibyte,
                          static_cast<double>(figures.total) / kMebibyte);
    const double rate = figures.seconds > 0 ? static_cast<double>(done) / figures.seconds : 0.0;
    pieces.rate = Format("%.1f MiB/s", rate / kMebibyte);
    pieces.timeLeft = TimeLeft(done, figures.total, figures.seconds);
    return pieces;
}

std::string Bar(double fraction, std::size_t cells) {
    const auto filled = static_cast<std::size_t>(fraction * static_cast<double>(cells));
    std::string bar = "[";
    bar.append(filled, '#');
    bar.append(cells - filled, '.');
    bar += ']';
    return bar;
}

// The line in this layout, or nothing when even its narrowest form is wider than `columns`.
std::optional<std::string> TryLayout(const Layout& layout, const Pieces& pieces,
                                     std::string_view label, std::size_t labelWidth,
                                     std::size_t columns) {
    const bool showLabel = layout.label && labelWidth > 0;
    const std::size_t minLabel = std::min(labelWidth, kMinLabelWidth);
    std::size_t needed = pieces.percent.size();
    needed += layout.bar ? kMinBarCells + 3 : 0;  // "[", "]" and a space
    needed += layout.sizes ? kGap.size() + pieces.sizes.size() : 0;
    needed += layout.rate ? kGap.size() + pieces.rate.size() : 0;
    needed += layout.timeLeft ? kGap.size() + pieces.timeLeft.size() : 0;
    needed += showLabel ? kGap.size() + minLabel : 0;
    if (needed > columns) {
        return std::nullopt;
    }
    std::size_t spare = columns - needed;
    const auto take = [&spare](std::size_t wanted) {
        const std::size_t taken = std::min(spare, wanted);
        spare -= taken;
        return taken;
    };
    std::size_t shownLabel = 0;
    std::size_t barCells = 0;
    if (showLabel) {
        shownLabel = minLabel + take(std::max(std::min(labelWidth, kComfortableLabelWidth), minLabel) - minLabel);
    }
    if (layout.bar) {
        barCells = kMinBarCells + take(kMaxBarCells - kMinBarCells);
    }
    if (showLabel) {
        shownLabel += take(labelWidth - shownLabel);
    }

    std::string line;
    if (layout.bar) {
        line += Bar(pieces.fraction, barCells);
        line += ' ';
    }
    line += pieces.percent;
    for (const auto& [shown, text] : {std::pair{layout.sizes, &pieces.sizes},
                                      std::pair{layout.rate, &pieces.rate},
                                      std::pair{layout.timeLeft, &pieces.timeLeft}}) {
        if (shown) {
            line += kGap;
            line += *text;
        }
    }
    if (showLabel) {
        line += kGap;
        line += text::ShortenInTheMiddle(label, shownLabel);
    }
    return line;
}

}  // namespace

std::string ProgressLine(const ProgressFigures& figures, std::string_view label,
                         std::size_t columns) {
    const Pieces pieces = MakePieces(figures);
    const std::size_t labelWidth = text::DisplayWidth(label);
    for (const Layout& layout : kLayouts) {
        if (std::optional<std::string> line = TryLayout(layout, pieces, label, labelWidth, columns)) {
            return *std::move(line);
        }
    }
    return pieces.percent.substr(0, columns);
}

}  // namespace orvane::progress
