#include "app/ChipRecorder.h"

#include "plant/PlantDatabase.h"

namespace app {

ChipRecorder::ChipRecorder() : writer_(std::make_shared<RecordsWriter>()) {}

ChipRecorder::~ChipRecorder() {
    Close();
    *alive_ = false;
}

void ChipRecorder::Started(protocol::ChannelNumber channel, int64_t nowMs, std::string serial) {
    starts_[channel.Index()] = {nowMs, std::move(serial), true};
}

ChipRecorder::Start ChipRecorder::TakeStart(protocol::ChannelNumber channel) {
    Start start = std::move(starts_[channel.Index()]);
    starts_[channel.Index()] = {};
    start.Value = std::move(values_[channel.Index()]);
    values_[channel.Index()].reset();
    return start;
}

void ChipRecorder::Queue(std::function<RecordsWriter::Said(RecordsWriter&)> turn) {
    plantFinished_ = false;
    // The job holds what it needs: the records thread shares nothing with
    // the UI thread but the queues. Whatever the turn wrote then goes on
    // to the plant database.
    thread_.Enqueue([this, turn = std::move(turn), writer = writer_, events = events_, alive = alive_, report = report_,
                     forward = plant_.AfterWrite(events_, alive_)] {
        const RecordsWriter::Said said = turn(*writer);
        if (forward) forward();
        // Run on the UI thread, where alive is read and cleared.
        for (const std::string& note : said.notes)
            events->post([this, alive, note] {
                if (*alive && Logged) Logged(note);
            });
        if (said.failure)
            events->post([alive, report, failure = *said.failure] {
                if (*alive && report) report(failure);
            });
        // The day's files now hold the record: the statistics read them.
        events->post([this, alive, waiting = said.waiting] {
            if (!*alive) return;
            Told(waiting);
            if (Changed) Changed();
        });
    });
}

void ChipRecorder::Told(size_t waiting) {
    retryQueued_ = false;
    if (waiting == waiting_) return;
    waiting_ = waiting;
    if (WaitingChanged) WaitingChanged(waiting_);
}

void ChipRecorder::Write(const ChipRecord& record, const ReportFailure& report) {
    session_.Add(record);
    if (IsProductionOperation(record.Operation)) lastProduction_ = record;
    report_ = report;
    Queue([folder = folder_, record](RecordsWriter& writer) { return writer.Write(folder, record); });
    Recorded(record);
}

void ChipRecorder::OnRecordsThread(std::function<std::function<void()>()> work) {
    thread_.Enqueue([work = std::move(work), events = events_, alive = alive_] {
        std::function<void()> then = work();
        if (then)
            events->post([alive, then = std::move(then)] {
                if (*alive) then();
            });
    });
}

void ChipRecorder::Tick(int64_t nowMs) {
    if (!waiting_ || closed_) {
        retryDue_.reset();
        return;
    }
    // The first tick that sees records waiting sets the time.
    if (!retryDue_) retryDue_ = nowMs + kRetryIntervalMs;
    if (retryQueued_ || nowMs < *retryDue_) return;
    retryDue_ = nowMs + kRetryIntervalMs;
    retryQueued_ = true;
    Queue([](RecordsWriter& writer) { return writer.Retry(); });
}

bool ChipRecorder::Flush() {
    bool done = thread_.WaitIdle(RecordsThread::kCloseWait);
    // The records written go to the plant database before the end (a
    // bounded wait: what is not sent waits in the outbox for the next run
    // or `plant sync`).
    if (plant_.Enabled() && !plantFinished_) {
        plantFinished_ = true;
        thread_.Enqueue(plant_.Final(events_, alive_));
        done = thread_.WaitIdle(PlantLink::kFinalWait + std::chrono::seconds(plant::kConnectTimeoutSeconds)) && done;
    }
    if (events_ == ownEvents_) ownEvents_->drain();
    return done;
}

std::vector<std::string> ChipRecorder::Close() {
    // Again on every call: a record written after an earlier close is not
    // left waiting either.
    closed_ = true;
    auto notes = std::make_shared<std::vector<std::string>>();
    thread_.Enqueue([writer = writer_, notes] {
        RecordsWriter::Said said = writer->Close();
        *notes = std::move(said.notes);
    });
    // Read only when the job has run: a thread left behind keeps its own
    // copy of the pointer.
    if (!Flush()) return {"Chip records were still being written when the program ended"};
    return *notes;
}

}  // namespace app
