#pragma once
// What a port-opening command does on SIGINT, SIGTERM or SIGHUP (Ctrl-C,
// Ctrl-Break and the console's closing on Windows): its loops stop, every
// chip in flight is aborted with the signal's name ("aborted: SIGTERM") and
// recorded, a firmware upgrade is waited for, the command prints its result
// and writes its log as usual, and exits with 128 + the signal's number.
// Later signals only add to the queue: they never cut the records short.
// SIGPIPE is ignored meanwhile: output to a reader that went away is lost,
// the run goes on.
#include <functional>

#include "kit/TerminationSignals.h"

namespace app {
class MainForm;
}

namespace cli {

class Interruption {
public:
    Interruption();

    // True once a signal has come (and from then on).
    bool Came();
    // A loop's end condition that a signal ends too.
    std::function<bool()> Or(std::function<bool()> done);
    // 128 + the signal's number, as shells report a program a signal ended.
    int ExitStatus() const { return 128 + caught_.number; }
    // Aborts what runs on the form, naming the signal, and plays the form's
    // loop until the firmware upgrades left running have ended.
    void EndOperations(app::MainForm& form);

private:
    kit::TerminationSignals signals_;
    kit::TerminationSignals::Caught caught_;
};

}  // namespace cli
