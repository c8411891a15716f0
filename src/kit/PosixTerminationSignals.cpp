/*
 * Turns SIGINT, SIGTERM and SIGHUP into bytes on a non-blocking pipe. The handler writes the
 * signal number to the write end published in signalWrite. A caller polls fd() and calls Drain to
 * learn the first signal caught. Only one instance may exist at a time, and the destructor
 * restores the previous handlers.
 */
#include "kit/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kit {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> signalWrite{-1};

const char* SignalName(int number) {
    switch (number) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "signal";
    }
}

void OnSignal(int number) {
    // write may change errno, which the interrupted code could be reading.
    const int saved = errno;
    const int fd = signalWrite.load();
    const char byte = static_cast<char>(number);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);  // a full pipe already says enough
    }
    errno = saved;
}

}  // namespace

struct TerminationSignals::State {
    int read = -1;
    int write = -1;
    struct sigaction previous[std::size(kSignals)]{};
    struct sigaction previousPipe {};
};

TerminationSignals::TerminationSignals(Second second) : state_(std::make_unique<State>()) {
    // A second instance would take over the one published write end.
    if (signalWrite.load() >= 0) throw std::logic_error("signals are already watched");
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make the signal pipe: ") + std::strerror(errno));
    state_->read = fds[0];
    state_->write = fds[1];
    signalWrite.store(state_->write);

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // With EndsAtOnce each handler resets to the default after one delivery, so a second signal
    // ends the process.
    sa.sa_flags = SA_RESTART | (second == Second::EndsAtOnce ? SA_RESETHAND : 0);
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &state_->previous[i]);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // SIGPIPE is ignored while signals are watched, and its previous action is saved for the
    // destructor.
    sigaction(SIGPIPE, &ignore, &state_->previousPipe);
}

TerminationSignals::~TerminationSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &state_->previous[i], nullptr);
    sigaction(SIGPIPE, &state_->previousPipe, nullptr);
    // The write end is unpublished before the pipe closes, so a late signal never writes to a
    // descriptor number that may be reused.
    signalWrite.store(-1);
    close(state_->write);
    close(state_->read);
}

int TerminationSignals::fd() const { return state_->read; }

TerminationSignals::Caught TerminationSignals::Drain() {
    Caught caught;
    char chunk[16];
    for (ssize_t n; (n = read(state_->read, chunk, sizeof chunk)) > 0;)
        if (!caught) caught = {static_cast<unsigned char>(chunk[0]), SignalName(static_cast<unsigned char>(chunk[0]))};
    return caught;
}

}  // namespace kit
