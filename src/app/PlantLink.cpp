/*
 * Forwards the station's outbox to the plant database on the records thread and reports each try
 * to the UI thread. Job builds the closure for one try, and AfterWrite, Final and Tick only decide
 * when it runs. Shared sits behind a shared_ptr that is copied into every closure. The forwarder
 * and failing are used only on the records thread, while dueMs and queued are atomics that Tick
 * reads on the UI thread and the job writes.
 */
#include "app/PlantLink.h"

#include "app/PlantForwarder.h"

namespace app {

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct PlantLink::Shared {
    PlantForwarder forwarder;         // records thread only
    bool failing = false;             // records thread only
    std::atomic<int64_t> dueMs{0};    // when the timer's next try is due
    std::atomic<bool> queued{false};  // a timer's try waits in the queue
};

PlantLink::PlantLink() : shared_(std::make_shared<Shared>()) {}
PlantLink::~PlantLink() = default;

void PlantLink::Configure(std::string conninfo, std::string folder) {
    conninfo_ = std::move(conninfo);
    folder_ = std::move(folder);
    // A due time of zero lets the next Tick queue a forwarding at once with the new settings.
    shared_->dueMs = 0;
}

RecordsThread::Job PlantLink::Job(bool final, std::shared_ptr<kit::EventQueue> events, std::shared_ptr<bool> alive) {
    if (!Enabled()) return {};
    return [this, final, shared = shared_, conninfo = conninfo_, folder = folder_, events, alive] {
        shared->queued = false;
        // After a write: at once, unless backing off after a failure.
        if (!final && shared->failing && NowMs() < shared->dueMs) return;
        const auto deadline = std::chrono::steady_clock::now() + (final ? kFinalWait : std::chrono::milliseconds{2000});
        const PlantForwarder::Outcome outcome = shared->forwarder.Forward(conninfo, folder, deadline);
        Status status;
        status.Sent = outcome.Sent;
        status.Waiting = outcome.Waiting;
        status.Error = outcome.Error;
        status.RepeatedSerials = shared->forwarder.RepeatedSerials();
        status.FirstFailure = outcome.Error && !shared->failing;
        status.Recovered = !outcome.Error && shared->failing;
        shared->failing = outcome.Error.has_value();
        const auto backoff = shared->forwarder.Backoff(shared->failing);
        const bool more = outcome.Waiting && *outcome.Waiting > 0;
        // The next due time is the forwarder's back-off while failing, the next tick while records
        // still wait, and kIdleCheck otherwise. For example, a success that leaves 3 waiting sets
        // dueMs to now, and one that leaves 0 sets it to now plus 60000 ms.
        shared->dueMs = NowMs() + (shared->failing ? backoff.count() : more ? 0 : kIdleCheck.count());
        events->post([this, alive, status] {
            if (*alive && Reported) Reported(status);
        });
    };
}

RecordsThread::Job PlantLink::AfterWrite(std::shared_ptr<kit::EventQueue> events, std::shared_ptr<bool> alive) {
    return Job(false, std::move(events), std::move(alive));
}

RecordsThread::Job PlantLink::Final(std::shared_ptr<kit::EventQueue> events, std::shared_ptr<bool> alive) {
    return Job(true, std::move(events), std::move(alive));
}

void PlantLink::Tick(RecordsThread& thread, std::shared_ptr<kit::EventQueue> events, std::shared_ptr<bool> alive) {
    if (!Enabled() || shared_->queued || NowMs() < shared_->dueMs) return;
    shared_->queued = true;
    thread.Enqueue(Job(false, std::move(events), std::move(alive)));
}

}  // namespace app
