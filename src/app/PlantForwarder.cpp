/*
 * Sends the outbox of a folder's records store to the plant database. OpenOutbox keeps one outbox
 * open per folder and opens nothing while the folder has no store file. Forward connects, or
 * reconnects when the connection string changes, and checks the plant's schema only then. It then
 * loops: claim a batch, send it, delete it, until nothing is claimed, a step fails or the deadline
 * passes. The claim token, connection, back-off and the time repeats were last asked persist
 * across calls.
 */
#include "app/PlantForwarder.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "kit/Uuid.h"
#include "plant/PlantSchema.h"

namespace app {

std::optional<std::string> PlantForwarder::OpenOutbox(const std::string& folder, std::vector<std::string>& notes) {
    // The same open folder keeps its connection; any other folder closes it first.
    if (outbox_.IsOpen() && folder_ == folder) return std::nullopt;
    outbox_.Close();
    folder_ = folder;
    // No store yet: nothing waits, and none is made for asking.
    std::error_code error;
    // The path is a plain concatenation, so the folder needs its trailing separator. Returning no
    // error with the outbox closed means nothing waits, which callers detect through IsOpen.
    if (!std::filesystem::exists(folder + store::StoreFileName(0), error)) return std::nullopt;
    // Opening the store finds (or makes) the folder's store file and brings
    // its schema up to date; the outbox keeps a connection of its own.
    store::RecordsStore store;
    if (auto error = store.Open(folder, notes)) return error;
    return outbox_.Open(store.Path());
}

std::optional<int64_t> PlantForwarder::Waiting(const std::string& folder, std::string* error) {
    std::vector<std::string> notes;
    if (auto failed = OpenOutbox(folder, notes)) {
        if (error) *error = *failed;
        return std::nullopt;
    }
    if (!outbox_.IsOpen()) return 0;
    return outbox_.Waiting(error);
}

PlantForwarder::Outcome PlantForwarder::Forward(const std::string& conninfo, const std::string& folder,
                                                Clock::time_point deadline) {
    Outcome out;
    if (auto error = OpenOutbox(folder, out.Notes)) {
        out.Error = "the records database: " + *error;
        return out;
    }
    if (!outbox_.IsOpen()) {
        out.Waiting = 0;
        return out;
    }
    std::string error;
    out.Waiting = outbox_.Waiting(&error);
    if (!out.Waiting) {
        out.Error = "the records database: " + error;
        return out;
    }
    if (*out.Waiting == 0) return out;
    // Made once and kept, so every batch this forwarder claims carries the same token.
    if (token_.empty()) token_ = kit::NewUuid().value_or(std::string());
    if (token_.empty()) {
        out.Error = "the system gives no random bytes for the forwarder's claim";
        return out;
    }
    bool askRepeats = false;
    if (!plant_.IsOpen() || conninfo_ != conninfo) {
        conninfo_ = conninfo;
        if (auto failed = plant_.Connect(conninfo)) {
            out.Error = *failed;
            return out;
        }
        // Rows of columns the plant lacks would fail every send: they wait
        // in the outbox until the plant is brought up to date.
        std::string failed;
        const auto version = plant_.SchemaVersion(&failed);
        if (!version || *version < plant::kPlantSchemaVersion) {
            out.Error = version ? plant::OlderSchemaText(*version) : "the plant database: " + failed;
            // Closing forces a reconnect next call, so the schema version is asked again.
            plant_.Close();
            return out;
        }
        askRepeats = true;
    }
    do {
        store::OutboxBatch batch;
        // The claim is stamped with the current wall-clock time in seconds.
        if (auto failed = outbox_.Claim(token_, kBatchSize, static_cast<int64_t>(std::time(nullptr)), batch)) {
            out.Error = "the records database: " + *failed;
            break;
        }
        if (batch.Claimed == 0) break;
        if (auto failed = plant_.Send(batch.Rows)) {
            out.Error = "the plant database: " + *failed;
            // Released rows become claimable again on a later pass.
            outbox_.Release(batch);
            break;
        }
        // Sent: a failure to delete only sends the batch again later, which
        // the plant skips.
        if (auto failed = outbox_.Done(batch)) {
            out.Error = "the records database: " + *failed;
            break;
        }
        out.Sent += static_cast<int64_t>(batch.Rows.size());
        for (const store::Row& row : batch.Rows)
            if (!row.Series.empty() && Clock::now() - repeatsAsked_ >= kRepeatsInterval) askRepeats = true;
    } while (Clock::now() < deadline);
    if (askRepeats && plant_.IsOpen()) {
        repeatsAsked_ = Clock::now();
        if (auto repeated = plant_.RepeatedSerials()) repeated_ = out.RepeatedSerials = repeated;
    }
    // If this recount fails, the count read before sending stands.
    if (auto left = outbox_.Waiting()) out.Waiting = left;
    return out;
}

std::chrono::milliseconds PlantForwarder::Backoff(bool failed) {
    if (!failed)
        backoff_ = std::chrono::milliseconds{0};
    else
        backoff_ = backoff_.count() == 0 ? kFirstBackoff : std::min(backoff_ * 2, kLastBackoff);
    return backoff_;
}

std::string RepeatedSerialsText(int64_t count) {
    if (count <= 0) return {};
    return std::to_string(count) + (count == 1 ? " repeated serial number" : " repeated serial numbers") +
           " in the plant";
}

}  // namespace app
