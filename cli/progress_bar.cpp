// A one-line progress bar on stderr for unpacks that take a while.
#include "progress_bar.h"

#include <algorithm>
#include <utility>

namespace orvane::cli {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kQuietPeriod = std::chrono::seconds(1);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr double kMebibyte = 1024.0 * 1024.0;

}  // namespace

// Counts past the total are held at it, and a total of 0 gives a full bar instead of dividing by
// zero. Both figures round down: 3 of 12 MiB gives 6 of 24 cells and 25%, while 99.9% still reads
// 99%.
std::string ProgressLine(std::uint64_t done, std::uint64_t total, std::string_view label) {
    done = std::min(done, total);
    const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    const int filled = static_cast<int>(fraction * kBarWidth);
    std::string line = "[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "] %3d%%  %.1f / %.1f MiB  ",
                  static_cast<int>(fraction * 100.0), static_cast<double>(done) / kMebibyte,
                  static_cast<double>(total) / kMebibyte);
    line += numbers;
    line += label;
    return line;
}

ProgressBar::ProgressBar(std::FILE* out, bool enabled, std::function<Clock::time_point()> now)
    : m_out(out), m_enabled(enabled), m_now(std::move(now)) {}

void ProgressBar::Start(std::string label, std::uint64_t totalBytes) {
    m_label = std::move(label);
    m_total = totalBytes;
    m_done = 0;
    m_running = m_enabled;
    m_shown = false;
    if (m_running) {
        m_started = m_now();
    }
}

// Bytes are counted even when nothing is drawn, so the next drawing catches up. Calls at 0.9, 1.0,
// 1.05 and 1.1 seconds draw at 1.0 and 1.1: the first drawing waits only for the quiet period,
// later ones for the redraw interval too.
void ProgressBar::Advance(std::uint64_t bytes) {
    if (!m_running) {
        return;
    }
    m_done += bytes;
    const Clock::time_point now = m_now();
    if (now - m_started < kQuietPeriod || (m_shown && now - m_lastDrawn < kRedrawInterval)) {
        return;
    }
    std::string line = "\r";
    line += ProgressLine(m_done, m_total, m_label);
    line += "\x1b[K";  // clears what a longer earlier line left
    std::fwrite(line.data(), 1, line.size(), m_out);
    // The line has no newline, so without the flush a buffered stream could hold it back.
    std::fflush(m_out);
    m_shown = true;
    m_lastDrawn = now;
}

// Writes nothing if no bar was drawn, so short work leaves no trace, and a second call does
// nothing.
void ProgressBar::Finish() {
    if (m_shown) {
        std::fputs("\r\x1b[K", m_out);  // erase the line, leaving the terminal as it was
        std::fflush(m_out);
    }
    m_running = false;
    m_shown = false;
}

}  // namespace orvane::cli
