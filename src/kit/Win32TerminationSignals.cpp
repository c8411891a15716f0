// The Windows form: Ctrl-C and Ctrl-Break reach a console control handler,
// which only sets a flag that the event loop drains. Closing the console
// window keeps its default (the system ends the program).
#include <windows.h>

#include <atomic>
#include <stdexcept>

#include "kit/TerminationSignals.h"

namespace kit {

namespace {

std::atomic<bool> watching{false};
std::atomic<bool> endsAtOnce{false};
std::atomic<int> pending{0};
std::atomic<bool> seenOne{false};

BOOL WINAPI OnControl(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    if (endsAtOnce.load() && seenOne.exchange(true)) return FALSE;  // the second one: the default, which ends it
    pending.fetch_add(1);
    return TRUE;
}

}  // namespace

struct TerminationSignals::State {};

TerminationSignals::TerminationSignals(Second second) : state_(std::make_unique<State>()) {
    if (watching.exchange(true)) throw std::logic_error("signals are already watched");
    endsAtOnce.store(second == Second::EndsAtOnce);
    seenOne.store(false);
    pending.store(0);
    // Without a console there is no Ctrl-C to watch: a refusal changes nothing.
    SetConsoleCtrlHandler(OnControl, TRUE);
}

TerminationSignals::~TerminationSignals() {
    SetConsoleCtrlHandler(OnControl, FALSE);
    watching.store(false);
}

int TerminationSignals::fd() const { return -1; }

bool TerminationSignals::Drain() { return pending.exchange(0) > 0; }

}  // namespace kit
