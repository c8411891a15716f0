#pragma once
// Interrupting, terminating or hanging up (SIGINT, SIGTERM, SIGHUP) turns
// into a byte on a non-blocking descriptor that an event loop watches, so
// the program ends through its normal close path (logs written, ports
// closed, links removed) rather than inside a signal handler. One watcher
// at a time; it restores the earlier handlers when it goes.
#include <csignal>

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

    // Readable once a signal came.
    int fd() const { return read_; }
    // Empties the descriptor; true when a signal had come.
    bool Drain();

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    int read_ = -1;
    int write_ = -1;
    struct sigaction previous_[3]{};
};

}  // namespace kit
