// Ctrl-C, SIGTERM and SIGHUP while orvane unpacks: caught so the unpack can stop cleanly, then the
// process ends by the same signal, as the shell and a calling script expect.
#pragma once

#include <array>
#include <csignal>

#include "stop_flag.h"

namespace orvane::cli {

// Installs the handlers for as long as it lives (one at a time per process). The handler only
// records the signal and sets the stop flag; everything else runs on the normal path. A signal
// that was ignored when orvane started (nohup, a background job of a script) stays ignored. The
// handler is reset once it has run, so a second Ctrl-C ends orvane at once: the way out when a
// system call cannot return (opening a FIFO named as an archive waits for a writer).
class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // For UnpackOptions::stopRequested.
    const StopFlag& StopRequest() const;
    bool Caught() const;
    // Ends the process by the first signal caught, with that signal's default action. Call it
    // once the clean-up (the incomplete file, the progress line) is done.
    [[noreturn]] void EndBySignal() const;

private:
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, kSignals.size()> m_previous{};
    std::array<bool, kSignals.size()> m_installed{};
};

}  // namespace orvane::cli
