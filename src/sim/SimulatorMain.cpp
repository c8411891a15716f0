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
#include <stdexcept>
#include <vector>

#include "firmware/FirmwareWriter.h"
#include "sim/CommandLine.h"
#include "sim/ControlCommands.h"

namespace sim {

namespace {

constexpr size_t kMaxControlLine = 4096;

int signalWrite = -1;

void OnSignal(int) {
    const uint8_t byte = 1;
    [[maybe_unused]] const ssize_t n = write(signalWrite, &byte, 1);
}

int MakeFirmware(const CommandLine& c) {
    try {
        const auto bytes = firmware::BuildFirmwareFile(MakeSampleFirmware(c.firmwareVersion, c.firmwareEnd));
        const std::string error = firmware::SaveFirmwareFile(c.firmwarePath, bytes);
        if (!error.empty()) {
            std::cerr << "rombexzoz-sim: " << error << "\n";
            return 1;
        }
    } catch (const std::invalid_argument& e) {
        std::cerr << "rombexzoz-sim: make-firmware: " << e.what() << "\n";
        return 2;
    }
    return 0;
}

// Opens the control FIFO, making it when missing. Read and write access
// keeps it open when a writer goes away.
int OpenControlFifo(const std::string& path, bool& made) {
    struct stat st {};
    made = false;
    if (stat(path.c_str(), &st) != 0) {
        if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + path + ": " + std::strerror(errno));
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

void InstallSignals(int writeEnd) {
    signalWrite = writeEnd;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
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

int Serve(const CommandLine& c) {
    int signalPipe[2];
    if (pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::cerr << "rombexzoz-sim: pipe2 failed\n";
        return 1;
    }
    InstallSignals(signalPipe[1]);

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
    // when the FIFO carries them and --quit-on-eof asks for that.
    struct Source {
        int fd;
        bool commands;
    };
    std::vector<Source> sources{{control, true}};
    if (control != STDIN_FILENO && c.quitOnEof) sources.push_back({STDIN_FILENO, false});
    std::string buffer;
    bool running = true;
    while (running) {
        std::vector<pollfd> fds{{signalPipe[0], POLLIN, 0}};
        for (const auto& source : sources) fds.push_back({source.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        for (size_t k = sources.size(); k-- > 0 && running;) {
            if (!fds[k + 1].revents) continue;
            char chunk[1024];
            const ssize_t n = read(sources[k].fd, chunk, sizeof chunk);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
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

}  // namespace

int SimulatorMain(int argc, const char* const* argv) {
    CommandLine c;
    try {
        c = ParseCommandLine(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "rombexzoz-sim: " << e.what() << "\n";
        return 2;
    }
    switch (c.mode) {
        case CommandLine::Mode::Help: std::fputs(UsageText().c_str(), stdout); return 0;
        case CommandLine::Mode::MakeFirmware: return MakeFirmware(c);
        case CommandLine::Mode::Serve: return Serve(c);
    }
    return 1;
}

}  // namespace sim
