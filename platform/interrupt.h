// Interrupts while orvane unpacks (Ctrl-C; on POSIX systems also SIGTERM and SIGHUP, on Windows
// also Ctrl-Break and the console window closing): caught so the unpack can stop cleanly, then
// the process ends as the shell and a calling script expect.
#pragma once

#ifndef _WIN32
#include <array>
#include <csignal>
#endif

#include "stop_flag.h"

namespace orvane::platform {

// Installs the handler for as long as it lives (one at a time per process). The handler only
// records the interrupt and sets the stop flag; everything else runs on the normal path. On POSIX
// systems a signal that was ignored when orvane started (nohup, a background job of a script)
// stays ignored. Interrupts within a second of the first (a double Ctrl-C, a signal sent to the
// program and to its process group) are the same interrupt: the clean-up runs once, to its end.
// A later interrupt ends orvane at once: the way out when a system call cannot return (opening a
// FIFO named as an archive waits for a writer); no file under an entry's name is partial then
// either, since each gets its name only when whole.
class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // For UnpackOptions::stopRequested.
    const StopFlag& StopRequest() const;
    bool Caught() const;
    // Ends the process as the first interrupt would have: by that signal's default action on
    // POSIX systems; on Windows with the status a POSIX shell reports for it (130 for Ctrl-C and
    // Ctrl-Break, 129 for a closed console). Call it once the clean-up (the incomplete file, the
    // progress line) is done.
    [[noreturn]] void EndBySignal() const;

private:
#ifndef _WIN32
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, kSignals.size()> m_previous{};
    std::array<bool, kSignals.size()> m_installed{};
#endif
};

}  // namespace orvane::platform
