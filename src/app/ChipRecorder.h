#pragma once
// The per-chip records of a running program: what a record needs from an
// operation's start, the writing of each record (the day's CSV file and
// the records database, on the records thread), and the figures since
// start-up.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ChipRecords.h"
#include "app/PlantLink.h"
#include "app/ProductionStats.h"
#include "app/RecordsThread.h"
#include "app/RecordsWriter.h"
#include "kit/EventQueue.h"
#include "kit/Signal.h"
#include "ledger/Value.h"
#include "protocol/ChannelNumber.h"

namespace app {

// Keeps what a record needs from an operation's start, hands the records
// to the records thread and reports a failure once per failure spell.
// Records that cannot be written wait on the records thread and are tried
// again with every new record and every kRetryIntervalMs (Tick).
class ChipRecorder {
public:
    struct Start {
        int64_t StartedMs = 0;
        std::string Serial;
        bool Known = false;
        // The ledger's value the chip got, when it got one.
        std::optional<ledger::Value> Value;
    };
    // Where the failure is reported (the log line and the error box).
    using ReportFailure = std::function<void(const std::string& message)>;

    ChipRecorder();
    // Waits (bounded) for the records still being written.
    ~ChipRecorder();
    ChipRecorder(const ChipRecorder&) = delete;
    ChipRecorder& operator=(const ChipRecorder&) = delete;

    // logFolder: the records' folder with a trailing separator.
    void SetFolder(std::string logFolder) { folder_ = std::move(logFolder); }
    const std::string& Folder() const { return folder_; }
    // The UI thread's queue, through which the records thread's reports
    // come back. Without one they wait for Flush.
    void SetEvents(kit::EventQueue& events) {
        events_ = std::shared_ptr<kit::EventQueue>(&events, [](auto*) {});
    }

    void Started(protocol::ChannelNumber channel, int64_t nowMs, std::string serial);
    // The ledger's value the channel's chip is about to get.
    void Took(protocol::ChannelNumber channel, ledger::Value value) { values_[channel.Index()] = std::move(value); }
    // The start of the channel's operation, taken and forgotten.
    Start TakeStart(protocol::ChannelNumber channel);
    // The start of the channel's operation as it stands (Known once the
    // operation has started).
    const Start& StartOf(protocol::ChannelNumber channel) const { return starts_[channel.Index()]; }

    // Counts the record and queues it for writing; a failure is reported
    // through report (on the UI thread) the first time, and again only
    // after a record has been written since.
    void Write(const ChipRecord& record, const ReportFailure& report);
    // Each record Write queues, as it is queued (on the UI thread).
    kit::Signal<const ChipRecord&> Recorded;
    // Runs the work on the records thread after every record queued so
    // far; what it returns then runs on the UI thread (dropped once the
    // recorder is gone). The work touches no model.
    void OnRecordsThread(std::function<std::function<void()>()> work);
    // Waits until the queued records are written (at most the records
    // thread's close wait); without an event queue, then runs the reports.
    // True when every record was handled.
    bool Flush();
    // The program ends: the waiting records are tried once more, then what
    // still waits goes to the emergency file; the log lines that say so.
    // The retry timer stops.
    std::vector<std::string> Close();

    // The 10 ms tick: queues a retry of the waiting records every
    // kRetryIntervalMs while some wait.
    void Tick(int64_t nowMs);
    static constexpr int64_t kRetryIntervalMs = 5000;
    // Records that could not be written yet, as last told by the records
    // thread.
    size_t Waiting() const { return waiting_; }
    // Called on the UI thread when Waiting() changes.
    std::function<void(size_t waiting)> WaitingChanged;

    // The plant database the records are forwarded to (a checked connection
    // string; empty: none).
    void SetPlant(std::string conninfo) { plant_.Configure(std::move(conninfo), folder_); }
    bool PlantEnabled() const { return plant_.Enabled(); }
    // The UI thread's timer: forwards what waits when it is due.
    void PlantTick() { plant_.Tick(thread_, events_, alive_); }
    // Each forwarding's outcome, on the UI thread.
    void OnPlantReport(std::function<void(const PlantLink::Status&)> report) { plant_.Reported = std::move(report); }

    // The figures of every record written or attempted since start-up.
    const ProductionFigures& Session() const { return session_; }
    // The last production record (IsProductionOperation) since start-up.
    const std::optional<ChipRecord>& LastProduction() const { return lastProduction_; }
    // Called on the UI thread once each record is written (statistics).
    std::function<void()> Changed;
    // Log lines from the records thread that are no failure (the journal
    // mode on a network folder, a database started beside a foreign one).
    std::function<void(const std::string& line)> Logged;

private:
    // Queues a turn of the writer and posts what it says back.
    void Queue(std::function<RecordsWriter::Said(RecordsWriter&)> turn);
    void Told(size_t waiting);

    std::string folder_;
    size_t waiting_ = 0;
    bool retryQueued_ = false;
    bool closed_ = false;
    std::optional<int64_t> retryDue_;
    ReportFailure report_;
    std::array<Start, protocol::kChannelCount> starts_{};
    std::array<std::optional<ledger::Value>, protocol::kChannelCount> values_{};
    ProductionFigures session_;
    std::optional<ChipRecord> lastProduction_;
    // Shared with the jobs, as a thread left behind on closing may still
    // post.
    std::shared_ptr<kit::EventQueue> ownEvents_ = std::make_shared<kit::EventQueue>();
    std::shared_ptr<kit::EventQueue> events_ = ownEvents_;
    // False once the recorder is gone: reports still queued are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Touched only on the records thread.
    std::shared_ptr<RecordsWriter> writer_;
    // The forwarding to the plant database (its jobs run on the records
    // thread).
    PlantLink plant_;
    bool plantFinished_ = false;  // the last forwarding ran, and no record came since
    // Last: ended (drained) first.
    RecordsThread thread_;
};

}  // namespace app
