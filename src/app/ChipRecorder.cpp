#include "app/ChipRecorder.h"

#include "app/RecordsWriter.h"
#include "plant/PlantDatabase.h"

namespace app {

ChipRecorder::ChipRecorder() : writer_(std::make_shared<RecordsWriter>()) {}

ChipRecorder::~ChipRecorder() {
    Flush();
    *alive_ = false;
}

void ChipRecorder::Started(protocol::ChannelNumber channel, int64_t nowMs, std::string serial) {
    starts_[channel.Index()] = {nowMs, std::move(serial), true};
}

ChipRecorder::Start ChipRecorder::TakeStart(protocol::ChannelNumber channel) {
    Start start = std::move(starts_[channel.Index()]);
    starts_[channel.Index()] = {};
    return start;
}

void ChipRecorder::Write(const ChipRecord& record, const ReportFailure& report) {
    session_.Add(record);
    plantFinished_ = false;
    // The job holds what it needs: the records thread shares nothing with
    // the UI thread but the queues.
    thread_.Enqueue([this, writer = writer_, events = events_, alive = alive_, folder = folder_, record, report,
                     forward = plant_.AfterWrite(events_, alive_)] {
        const RecordsWriter::Said said = writer->Write(folder, record);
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
        events->post([this, alive] {
            if (*alive && Changed) Changed();
        });
    });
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

}  // namespace app
