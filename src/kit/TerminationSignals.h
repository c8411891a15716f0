#pragma once
// Interrupting, terminating or hanging up (SIGINT, SIGTERM, SIGHUP) turns
// into a byte on a non-blocking descriptor that an event loop watches, so
// the program ends through its normal close path (records and logs
// written, ports closed, links removed) rather than inside a signal
// handler. While a watcher lives SIGPIPE is ignored: a write to a reader
// that went away fails with EPIPE instead of ending the program. One
// watcher at a time; it restores the earlier handlers when it goes.
//
// On Windows the console's events are watched instead (Ctrl-C, Ctrl-Break,
// the console window closed, logoff, shutdown) and Drain is polled; for the
// last three the system ends the process once the handler returns, so the
// handler holds it until the watcher is destroyed (a few seconds at most).
#include <memory>
#include <string>

namespace kit {

class TerminationSignals {
public:
    enum class Second {
        EndsAtOnce,  // the first signal restores the default action: a second one ends the program
        Queued,      // every signal only adds a byte
    };

    // What came first since the last Drain.
    struct Caught {
        int number = 0;    // the signal's number (exit status 128 + number); 0: nothing came
        std::string name;  // "SIGTERM", "SIGINT", ... as the logs and records name it
        explicit operator bool() const { return number != 0; }
    };

    // Throws std::runtime_error when the pipe cannot be made and
    // std::logic_error when another watcher is alive.
    explicit TerminationSignals(Second second);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once a signal came; -1 on Windows, where Drain is polled.
    int fd() const;
    // Empties the descriptor; the first signal that had come, if any.
    Caught Drain();

private:
    struct State;  // the system's handlers and descriptors
    std::unique_ptr<State> state_;
};

}  // namespace kit
