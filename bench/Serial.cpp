// The serial port component over a pseudo-terminal pair:
// - receive latency: from the moment the unit's last byte is written to the
//   moment OnReceiveData runs on the UI thread. It holds the read interval
//   (the quiet time that ends a chunk) plus our own overhead: thread wake-up,
//   copy, posting and the UI thread's wake-up. The overhead is reported apart.
// - send: handing a 4 KB block to SendData (UI thread cost) and the time
//   until the unit has read all of it.
// A pty moves bytes at memory speed; on the real line 4096 bytes take
// 45 ms at 1,000,000 baud with 2 stop bits.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/EventQueue.h"
#include "serial/ProgrammerPort.h"
#include "support/PtyPair.h"

namespace {

using Clock = std::chrono::steady_clock;
using seconds = std::chrono::duration<double>;

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

struct OpenPort {
    kit::EventQueue events;
    testing_support::PtyPair unit;
    std::unique_ptr<serial::TComm> port = serial::MakeProgrammerPort(events);

    explicit OpenPort(uint32_t interval) {
        port->SetReadIntervalTimeout(interval);
        port->SetCommName(unit.slavePath());
        port->OpenPort();
    }
    ~OpenPort() { port->ClosePort(); }
};

void BM_ReceiveLatency(benchmark::State& state) {
    const auto interval = static_cast<uint32_t>(state.range(0));
    const auto replySize = static_cast<size_t>(state.range(1));
    OpenPort p(interval);
    size_t received = 0;
    Clock::time_point delivered;
    p.port->OnReceiveData = [&](const uint8_t*, uint16_t length) {
        delivered = Clock::now();
        received += length;
    };
    const std::vector<uint8_t> reply(replySize, 0x5A);
    std::vector<double> overheadsUs;
    for (auto _ : state) {
        received = 0;
        if (!p.unit.write(reply)) {
            state.SkipWithError("pty write failed");
            break;
        }
        const Clock::time_point lastByte = Clock::now();
        const Clock::time_point giveUp = lastByte + std::chrono::seconds(5);
        while (received < replySize && Clock::now() < giveUp) {
            p.events.waitFor(std::chrono::milliseconds(100));
            p.events.drain();
        }
        if (received < replySize) {
            state.SkipWithError("reply not delivered");
            break;
        }
        const double latency = seconds(delivered - lastByte).count();
        state.SetIterationTime(latency);
        overheadsUs.push_back(latency * 1e6 - interval * 1000.0);
    }
    state.counters["overhead_p50_us"] = percentile(overheadsUs, 0.5);
    state.counters["overhead_p99_us"] = percentile(overheadsUs, 0.99);
    state.counters["overhead_max_us"] = percentile(overheadsUs, 1.0);
}
BENCHMARK(BM_ReceiveLatency)
    ->ArgNames({"interval_ms", "bytes"})
    ->Args({5, 16})
    ->Args({5, 1024})
    ->Args({1, 16})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Reads the unit's end on its own thread, as a unit would.
class UnitReader {
public:
    explicit UnitReader(testing_support::PtyPair& unit) : unit_(unit), thread_([this] { run(); }) {}
    ~UnitReader() {
        stop_ = true;
        thread_.join();
    }
    bool waitFor(size_t total) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return count_ >= total; });
    }

private:
    void run() {
        uint8_t chunk[65536];
        while (!stop_) {
            pollfd p{unit_.master(), POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(unit_.master(), chunk, sizeof chunk);
            if (n <= 0) continue;
            {
                std::lock_guard lock(mutex_);
                count_ += static_cast<size_t>(n);
            }
            arrived_.notify_all();
        }
    }

    testing_support::PtyPair& unit_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    size_t count_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_Send4KBlock(benchmark::State& state) {
    OpenPort p(5);
    UnitReader reader(p.unit);
    const std::vector<uint8_t> block(4096, 0xA5);
    size_t sent = 0;
    std::vector<double> handoverUs;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!p.port->SendData(block.data(), static_cast<uint16_t>(block.size()))) {
            state.SkipWithError("SendData refused");
            break;
        }
        const Clock::time_point handedOver = Clock::now();
        sent += block.size();
        if (!reader.waitFor(sent)) {
            state.SkipWithError("block not written");
            break;
        }
        state.SetIterationTime(seconds(Clock::now() - start).count());
        handoverUs.push_back(seconds(handedOver - start).count() * 1e6);
    }
    p.events.drain();
    state.SetBytesProcessed(static_cast<int64_t>(sent));
    state.counters["handover_p50_us"] = percentile(handoverUs, 0.5);
    state.counters["handover_p99_us"] = percentile(handoverUs, 0.99);
}
BENCHMARK(BM_Send4KBlock)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
