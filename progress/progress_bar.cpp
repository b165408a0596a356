// A one-line progress bar on stderr for unpacks that take a while.
#include "progress_bar.h"

#include <algorithm>
#include <utility>

#include "console_output.h"
#include "progress_line.h"

namespace orvane::progress {

namespace {

constexpr auto kQuietPeriod = std::chrono::seconds(1);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr std::size_t kFallbackColumns = 80;
// Columns the line leaves free at its end: two for the "^C" a terminal echoes after it when
// the user interrupts (echoed before orvane can erase anything, and wrapped onto a second row
// that "\r" could no longer reach if it did not fit), and the last, which some terminals wrap
// on as soon as it is written.
constexpr std::size_t kFreeColumns = 3;

std::size_t MeasuredColumns(std::FILE* out) {
    const std::size_t columns = platform::TerminalColumns(out);
    return columns == 0 ? kFallbackColumns : columns;
}

}  // namespace

ProgressBar::ProgressBar(std::FILE* out, bool enabled, std::function<Clock::time_point()> now,
                         std::function<std::size_t()> columns)
    : m_out(out), m_enabled(enabled), m_now(std::move(now)), m_columns(std::move(columns)) {
    if (!m_columns) {
        m_columns = [out] { return MeasuredColumns(out); };
    }
}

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
    const std::chrono::duration<double> elapsed = now - m_started;
    const std::size_t columns = m_columns();
    line += ProgressLine({m_done, m_total, elapsed.count()}, m_label,
                         columns > kFreeColumns ? columns - kFreeColumns : 0);
    line += "\x1b[K";  // clears what a longer earlier line left
    platform::WriteText(m_out, line);
    std::fflush(m_out);
    m_shown = true;
    m_lastDrawn = now;
}

void ProgressBar::Erase() {
    if (m_shown) {
        platform::WriteText(m_out, "\r\x1b[K");  // erase the line, leaving the terminal as it was
        std::fflush(m_out);
    }
    m_shown = false;
}

void ProgressBar::Finish() {
    Erase();
    m_running = false;
}

}  // namespace orvane::progress
