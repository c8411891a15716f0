#pragma once
// The plant database as the records thread's second duty: after each
// record's write, on the UI thread's timer while records wait or the server
// is unreachable (with a back-off), and once more before the program ends
// (a bounded wait), the station's outbox is forwarded (PlantForwarder).
// What the forwarding has to say comes back through the UI thread's event
// queue as a Status.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/RecordsThread.h"
#include "kit/EventQueue.h"

namespace app {

class PlantForwarder;

class PlantLink {
public:
    struct Status {
        int64_t Sent = 0;
        std::optional<int64_t> Waiting;    // unknown when the outbox could not be read
        std::optional<std::string> Error;  // this try's failure
        bool FirstFailure = false;         // the first failure since the last success
        bool Recovered = false;            // the first success after failures
        // The plant's last count of repeated serial numbers (none before
        // the first answer): RepeatedSerialsText gives the warning's words.
        std::optional<int64_t> RepeatedSerials;
    };
    // How long the program's end waits for the last forwarding.
    static constexpr std::chrono::milliseconds kFinalWait{5000};
    // How often an idle outbox is looked at again (records another program
    // of the station could not send).
    static constexpr std::chrono::milliseconds kIdleCheck{60000};

    PlantLink();
    ~PlantLink();

    // The connection string (already checked) and the records' folder;
    // an empty string: no plant database. UI thread.
    void Configure(std::string conninfo, std::string folder);
    bool Enabled() const { return !conninfo_.empty(); }

    // Run on the records thread after a record's write: forwards unless
    // backing off. Made on the UI thread.
    RecordsThread::Job AfterWrite(std::shared_ptr<kit::EventQueue> events, std::shared_ptr<bool> alive);
    // The UI thread's timer: queues a forwarding when one is due.
    void Tick(RecordsThread& thread, std::shared_ptr<kit::EventQueue> events, std::shared_ptr<bool> alive);
    // The last forwarding before the end, even while backing off, bounded by
    // kFinalWait.
    RecordsThread::Job Final(std::shared_ptr<kit::EventQueue> events, std::shared_ptr<bool> alive);

    // Called on the UI thread with each forwarding's status.
    std::function<void(const Status&)> Reported;

private:
    struct Shared;
    RecordsThread::Job Job(bool final, std::shared_ptr<kit::EventQueue> events, std::shared_ptr<bool> alive);

    std::string conninfo_, folder_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace app
