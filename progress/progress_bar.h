// A one-line progress bar on stderr for unpacks that take a while.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace orvane::progress {

// Draws nothing at all unless enabled (stderr is a terminal and -q was not given), and nothing
// for an archive that is done within the first second, so quick unpacks stay silent. Once
// shown, the line is redrawn at most ten times a second and erased when the archive is done.
// Each drawing measures the terminal's width again and leaves its last three columns free, so the
// line never wraps, not even on terminals that wrap as soon as the last column is written, nor
// when the terminal echoes "^C" after it on an interrupt.
class ProgressBar {
public:
    using Clock = std::chrono::steady_clock;

    // `columns`: the terminal's width; by default measured on `out`, 80 when that fails.
    ProgressBar(std::FILE* out, bool enabled,
                std::function<Clock::time_point()> now = [] { return Clock::now(); },
                std::function<std::size_t()> columns = {});

    void Start(std::string label, std::uint64_t totalBytes);
    void Advance(std::uint64_t bytes);
    // Takes the line off the screen so that a message can be written; the next Advance draws it
    // again.
    void Erase();
    void Finish();

private:
    std::FILE* m_out;
    bool m_enabled;
    std::function<Clock::time_point()> m_now;
    std::function<std::size_t()> m_columns;
    std::string m_label;
    std::uint64_t m_total = 0;
    std::uint64_t m_done = 0;
    bool m_running = false;
    bool m_shown = false;
    Clock::time_point m_started{};
    Clock::time_point m_lastDrawn{};
};

}  // namespace orvane::progress
