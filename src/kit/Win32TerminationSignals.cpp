// The Windows form: the console's control events reach a handler, which
// only records the event for the event loop to drain. Ctrl-C and
// Ctrl-Break return at once. For a closed console window, logoff and
// shutdown the system ends the process as soon as the handler returns, so
// the handler holds on until the watcher is destroyed, that is until the
// program has written its records and log (the system allows some seconds).
#include <windows.h>

#include <atomic>
#include <csignal>
#include <stdexcept>

#include "kit/TerminationSignals.h"

namespace kit {

namespace {

// How long a closing console's handler holds the process at most: within
// the time the system grants before it ends the process anyway.
constexpr DWORD kCloseHoldMs = 4500;

std::atomic<bool> watching{false};
std::atomic<bool> endsAtOnce{false};
std::atomic<int> pending{-1};  // the first control event not yet drained
std::atomic<bool> seenOne{false};
std::atomic<HANDLE> finished{nullptr};  // set when the watcher goes

bool EndsTheSession(DWORD type) {
    return type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI OnControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && !EndsTheSession(type)) return FALSE;
    if (endsAtOnce.load() && seenOne.exchange(true) && !EndsTheSession(type)) return FALSE;  // the default ends it
    int none = -1;
    pending.compare_exchange_strong(none, static_cast<int>(type));
    if (EndsTheSession(type)) {
        const HANDLE done = finished.load();
        if (done) WaitForSingleObject(done, kCloseHoldMs);
    }
    return TRUE;
}

TerminationSignals::Caught CaughtOf(int type) {
    switch (type) {
        case CTRL_C_EVENT: return {SIGINT, "SIGINT"};
        case CTRL_BREAK_EVENT: return {SIGBREAK, "SIGBREAK"};
        case CTRL_CLOSE_EVENT: return {SIGTERM, "console closed"};
        case CTRL_LOGOFF_EVENT: return {SIGTERM, "logoff"};
        case CTRL_SHUTDOWN_EVENT: return {SIGTERM, "shutdown"};
        default: return {};
    }
}

}  // namespace

struct TerminationSignals::State {};

TerminationSignals::TerminationSignals(Second second) : state_(std::make_unique<State>()) {
    if (watching.exchange(true)) throw std::logic_error("signals are already watched");
    endsAtOnce.store(second == Second::EndsAtOnce);
    seenOne.store(false);
    pending.store(-1);
    // The last watcher's event is no longer waited on: its handler has returned.
    if (const HANDLE old = finished.exchange(CreateEventW(nullptr, TRUE, FALSE, nullptr))) CloseHandle(old);
    // Without a console there is no Ctrl-C to watch: a refusal changes nothing.
    SetConsoleCtrlHandler(OnControl, TRUE);
}

TerminationSignals::~TerminationSignals() {
    const HANDLE done = finished.load();
    if (done) SetEvent(done);  // a closing console's handler may return now
    SetConsoleCtrlHandler(OnControl, FALSE);
    watching.store(false);
}

int TerminationSignals::fd() const { return -1; }

TerminationSignals::Caught TerminationSignals::Drain() { return CaughtOf(pending.exchange(-1)); }

}  // namespace kit
