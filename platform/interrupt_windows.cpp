// Ctrl-C, Ctrl-Break and a closing console while orvane unpacks on Windows: caught so the unpack
// can stop cleanly (the file being written is removed), then the process ends with the status a
// POSIX shell would report.
#include "interrupt.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace orvane::platform {

namespace {

// The handler runs on a thread of its own that Windows starts; it can only reach these two.
StopFlag g_stopRequested{false};
std::atomic<int> g_exitStatus{0};
std::atomic<ULONGLONG> g_firstCaughtAt{0};  // GetTickCount64 of the first interrupt, plus one

// Interrupts this close after the first are the same one (see InterruptCatcher).
constexpr ULONGLONG kBurstMilliseconds = 1000;

constexpr int kExitInterrupted = 128 + 2;  // SIGINT's status
constexpr int kExitHungUp = 128 + 1;       // SIGHUP's status: the console went away

BOOL WINAPI OnConsoleControl(DWORD event) {
    const bool closing = event == CTRL_CLOSE_EVENT;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !closing) {
        return FALSE;
    }
    int none = 0;
    g_exitStatus.compare_exchange_strong(none, closing ? kExitHungUp : kExitInterrupted);
    const ULONGLONG at = GetTickCount64() + 1;
    ULONGLONG first = 0;
    if (g_firstCaughtAt.compare_exchange_strong(first, at)) {
        first = at;
    }
    if (g_stopRequested.exchange(true) && !closing && at - first >= kBurstMilliseconds) {
        return FALSE;  // a later, separate Ctrl-C: the default handler ends orvane at once
    }
    if (closing) {
        // Windows ends the process once this handler returns: wait instead, so the normal path
        // can remove the incomplete file and exit (Windows gives it a few seconds).
        Sleep(INFINITE);
    }
    return TRUE;
}

}  // namespace

InterruptCatcher::InterruptCatcher() {
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

InterruptCatcher::~InterruptCatcher() {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

const StopFlag& InterruptCatcher::StopRequest() const {
    return g_stopRequested;
}

bool InterruptCatcher::Caught() const {
    return g_stopRequested.load();
}

void InterruptCatcher::EndBySignal() const {
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(g_exitStatus.load()));
}

}  // namespace orvane::platform
