// Ctrl-C, SIGTERM and SIGHUP while orvane unpacks on a POSIX system: caught so the unpack can
// stop cleanly, then the process ends by the same signal.
#include "interrupt.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace orvane::platform {

namespace {

// A handler cannot be handed an object, so these are the process's own.
StopFlag g_stopRequested{false};
std::atomic<int> g_caughtSignal{0};
std::atomic<std::int64_t> g_firstCaughtAt{0};  // CLOCK_MONOTONIC nanoseconds, 0 before the first
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free);

// Signals this close after the first are the same interrupt: a double Ctrl-C, or timeout(1)
// signalling both the program and its process group. A later one ends orvane at once.
constexpr std::int64_t kBurstNanoseconds = 1'000'000'000;

extern "C" void OnStopSignal(int signal) {
    const int savedErrno = errno;
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t at = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec + 1;
    std::int64_t first = 0;
    if (g_firstCaughtAt.compare_exchange_strong(first, at)) {
        first = at;
    }
    int none = 0;
    g_caughtSignal.compare_exchange_strong(none, signal);  // the first signal decides the end
    g_stopRequested.store(true);
    if (at - first >= kBurstNanoseconds) {
        // A separate, later interrupt: the way out when a system call cannot return (opening a
        // FIFO named as an archive waits for a writer). Every file under an entry's name is
        // whole at any moment, so ending here leaves nothing partial.
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
        sigaction(signal, &defaultAction, nullptr);
        raise(signal);  // blocked inside this handler; delivered, and fatal, when it returns
    }
    errno = savedErrno;
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // One handler at a time on a thread: a burst of different signals is still one interrupt.
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    // SA_RESTART: the copy loop sees the flag between writes, so no system call needs to fail
    // with EINTR for the stop to be noticed. The handler stays: a burst of signals is one stop.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current {};
        if (sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        m_installed[i] = sigaction(kSignals[i], &action, &m_previous[i]) == 0;
    }
}

InterruptCatcher::~InterruptCatcher() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (m_installed[i]) {
            sigaction(kSignals[i], &m_previous[i], nullptr);
        }
    }
}

const StopFlag& InterruptCatcher::StopRequest() const {
    return g_stopRequested;
}

bool InterruptCatcher::Caught() const {
    return g_stopRequested.load();
}

void InterruptCatcher::EndBySignal() const {
    const int signal = g_caughtSignal.load();
    std::fflush(nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    std::raise(signal);
    _exit(128 + signal);  // not reached: the default action of all three ends the process
}

}  // namespace orvane::platform
