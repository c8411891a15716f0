#pragma once
// Interrupting, terminating or hanging up (SIGINT, SIGTERM, SIGHUP) turns
// into a byte on a non-blocking descriptor that an event loop watches, so
// the program ends through its normal close path (logs written, ports
// closed, links removed) rather than inside a signal handler. One watcher
// at a time; it restores the earlier handlers when it goes. On Windows the
// console's Ctrl-C and Ctrl-Break are watched instead, and Drain polled.
#include <memory>

namespace kit {

class TerminationSignals {
public:
    enum class Second {
        EndsAtOnce,  // the first signal restores the default action: a second one ends the program
        Queued,      // every signal only adds a byte
    };

    // Throws std::runtime_error when the pipe cannot be made and
    // std::logic_error when another watcher is alive.
    explicit TerminationSignals(Second second);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once a signal came; -1 on Windows, where Drain is polled.
    int fd() const;
    // Empties the descriptor; true when a signal had come.
    bool Drain();

private:
    struct State;  // the system's handlers and descriptors
    std::unique_ptr<State> state_;
};

}  // namespace kit
