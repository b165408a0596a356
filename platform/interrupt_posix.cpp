// Ctrl-C, SIGTERM and SIGHUP while orvane unpacks on a POSIX system: caught so the unpack can
// stop cleanly, then the process ends by the same signal.
#include "interrupt.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace orvane::cli {

namespace {

// A handler cannot be handed an object, so these two are the process's own.
StopFlag g_stopRequested{false};
std::atomic<int> g_caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
    int none = 0;
    g_caughtSignal.compare_exchange_strong(none, signal);  // the first signal decides the end
    g_stopRequested.store(true);
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART: the copy loop sees the flag between writes, so no system call needs to fail
    // with EINTR for the stop to be noticed.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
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

}  // namespace orvane::cli
