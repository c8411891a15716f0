#pragma once
// A programmer port under test with a pseudo-terminal as its unit, and a
// record of every event it raised. The test thread plays the UI thread.
#include <sys/file.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/EventQueue.h"
#include "serial/ProgrammerPort.h"
#include "support/EventPump.h"
#include "support/PtyPair.h"

namespace serial_test {

using ms = std::chrono::milliseconds;

struct PortUnderTest {
    kit::EventQueue events;
    testing_support::PtyPair unit;
    std::unique_ptr<serial::TComm> port = serial::MakeProgrammerPort(events);

    std::vector<std::vector<uint8_t>> chunks;
    bool everyChunkEndsWithZero = true;
    std::vector<uint32_t> errors;
    int hangups = 0;
    int txEmpty = 0;

    PortUnderTest() {
        port->SetCommName(unit.slavePath());
        port->OnReceiveData = [this](const uint8_t* buffer, uint16_t length) {
            chunks.emplace_back(buffer, buffer + length);
            if (buffer[length] != 0) everyChunkEndsWithZero = false;
        };
        port->OnReceiveError = [this](uint32_t mask) { errors.push_back(mask); };
        port->OnRequestHangup = [this] { ++hangups; };
        port->OnSendDataEmpty = [this] { ++txEmpty; };
    }

    std::vector<uint8_t> received() const {
        std::vector<uint8_t> all;
        for (const auto& c : chunks) all.insert(all.end(), c.begin(), c.end());
        return all;
    }
    bool pumpUntil(const std::function<bool()>& done, ms timeout = ms(5000)) {
        return testing_support::PumpUntil(
            events, [this] { events.drain(); }, done, timeout);
    }
    void pumpFor(ms span) {
        testing_support::PumpFor(
            events, [this] { events.drain(); }, span);
    }
    bool receiveBytes(size_t count) {
        return pumpUntil([&] { return received().size() >= count; });
    }
};

inline std::vector<uint8_t> pattern(size_t size, uint8_t seed = 0) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

// Entries of a /proc/self folder: open descriptors or threads.
inline size_t procEntries(const char* folder) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string("/proc/self/") + folder)) {
        (void)e;
        ++n;
    }
    return n;
}

// Fails the whole test binary if a call that must return promptly has not
// returned within the limit, instead of letting the test hang.
class Watchdog {
public:
    Watchdog(const char* what, ms limit)
        : thread_([this, what, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                  std::fprintf(stderr, "%s did not return within %lld ms\n", what,
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace serial_test
