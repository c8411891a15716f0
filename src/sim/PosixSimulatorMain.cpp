// Serving the units on pseudo-terminals until a signal, the end of the
// commands or "quit" ends the simulator.
#include "sim/SimulatorMain.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "kit/TerminationSignals.h"
#include "sim/CommandLine.h"
#include "sim/ControlCommands.h"

namespace sim {

namespace {

constexpr size_t kMaxControlLine = 4096;
// How often a terminal left to the foreground job is looked at again.
constexpr int kForegroundCheckMs = 250;

// True when reading the terminal on fd cannot stop this process: its group
// is the terminal's foreground, or the terminal is not its controlling one.
bool InForeground(int fd) {
    const pid_t foreground = tcgetpgrp(fd);
    return foreground < 0 || foreground == getpgrp();
}

// Opens the control FIFO, making it when missing. Read and write access
// keeps it open when a writer goes away.
int OpenControlFifo(const std::string& path, bool& made) {
    struct stat st {};
    made = false;
    if (stat(path.c_str(), &st) != 0) {
        if (mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make the FIFO " + path + ": " + std::strerror(errno));
        made = true;
    } else if (!S_ISFIFO(st.st_mode)) {
        throw std::runtime_error(path + " is not a FIFO");
    }
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (made) unlink(path.c_str());
        throw std::runtime_error("cannot open the FIFO " + path + ": " + std::strerror(errno));
    }
    return fd;
}

// Answers every whole line in buffer; false when one asked to quit.
bool RunControlLines(Simulator& simulator, std::string& buffer) {
    for (size_t end; (end = buffer.find('\n')) != std::string::npos;) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        const ControlReply reply = ExecuteControl(simulator, line);
        if (!reply.text.empty()) {
            std::fputs((reply.text + "\n").c_str(), stdout);
            std::fflush(stdout);
        }
        if (reply.quit) return false;
    }
    if (buffer.size() > kMaxControlLine) {
        buffer.clear();
        std::fputs("error: control line too long\n", stdout);
        std::fflush(stdout);
    }
    return true;
}

}  // namespace

int ServeUnits(const CommandLine& c) {
    // Every signal ends the loop; the links are removed on the way out.
    std::optional<kit::TerminationSignals> signals;
    try {
        signals.emplace(kit::TerminationSignals::Second::Queued);
    } catch (const std::exception& e) {
        std::cerr << "rombexzoz-sim: " << e.what() << "\n";
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);

    bool madeFifo = false;
    int control = STDIN_FILENO;
    Simulator simulator(c.options);
    try {
        if (!c.controlPath.empty()) control = OpenControlFifo(c.controlPath, madeFifo);
        simulator.Start();
    } catch (const std::exception& e) {
        std::cerr << "rombexzoz-sim: " << e.what() << "\n";
        if (madeFifo) unlink(c.controlPath.c_str());
        return 1;
    }
    std::printf("%s\n", simulator.Dir().c_str());
    std::fflush(stdout);

    // Standard input carries the commands, or is only watched for its end
    // when the FIFO carries them and --quit-on-eof asks for that. A
    // terminal is read only while this process is in its foreground: the
    // simulator started with '&' from a shell serves at once instead of
    // being stopped for reading, and takes commands again after 'fg'.
    struct Source {
        int fd;
        bool commands;
    };
    std::vector<Source> sources{{control, true}};
    if (control != STDIN_FILENO && c.quitOnEof) sources.push_back({STDIN_FILENO, false});
    const bool stdinIsTerminal = isatty(STDIN_FILENO) != 0;
    if (stdinIsTerminal) signal(SIGTTIN, SIG_IGN);  // a read that loses the race fails with EIO instead
    std::string buffer;
    bool running = true;
    while (running) {
        std::vector<pollfd> fds{{signals->fd(), POLLIN, 0}};
        std::vector<size_t> polled;
        bool waitingForForeground = false;
        for (size_t k = 0; k < sources.size(); ++k) {
            if (sources[k].fd == STDIN_FILENO && stdinIsTerminal && !InForeground(STDIN_FILENO)) {
                waitingForForeground = true;
                continue;
            }
            fds.push_back({sources[k].fd, POLLIN, 0});
            polled.push_back(k);
        }
        if (poll(fds.data(), fds.size(), waitingForForeground ? kForegroundCheckMs : -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        for (size_t i = polled.size(); i-- > 0 && running;) {
            if (!fds[i + 1].revents) continue;
            const size_t k = polled[i];
            char chunk[1024];
            const ssize_t n = read(sources[k].fd, chunk, sizeof chunk);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n < 0 && errno == EIO && sources[k].fd == STDIN_FILENO && stdinIsTerminal) continue;
            if (n <= 0) {
                if (sources[k].fd == STDIN_FILENO && c.quitOnEof) running = false;
                sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(k));
                continue;
            }
            if (!sources[k].commands) continue;
            buffer.append(chunk, static_cast<size_t>(n));
            running = RunControlLines(simulator, buffer);
        }
    }
    simulator.Stop();
    if (madeFifo) unlink(c.controlPath.c_str());
    return 0;
}

}  // namespace sim
