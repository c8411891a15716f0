#pragma once
// Sends the station's outbox to the plant database: batches of the oldest
// records, each inserted in one statement (a record the plant holds
// already is skipped by its UUID) and then deleted from the outbox. Used
// on the records thread (the window, run, monitor) and by `plant sync`;
// two forwarders of one station claim different records.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plant/PlantDatabase.h"
#include "store/RecordsOutbox.h"
#include "store/RecordsStore.h"

namespace app {

class PlantForwarder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kBatchSize = 200;
    // The wait before the next try after a failure: doubles from the first
    // to the last.
    static constexpr std::chrono::milliseconds kFirstBackoff{1000};
    static constexpr std::chrono::milliseconds kLastBackoff{60000};
    static constexpr std::chrono::seconds kRepeatsInterval{60};

    struct Outcome {
        int64_t Sent = 0;
        std::optional<int64_t> Waiting;  // unknown when the outbox could not be read
        std::optional<std::string> Error;
        std::vector<std::string> Notes;  // the store's notes on opening
        // How many serial numbers good chips share in the plant (each
        // repeated number once), when asked this time: on connecting, and
        // after sending records that carry a series at most once every
        // kRepeatsInterval (the count scans the plant's good chips).
        std::optional<int64_t> RepeatedSerials;
    };

    // Sends what waits in the outbox of the store in the folder (with its
    // trailing separator) until none does, a failure, or the deadline. A
    // plant whose schema is older than the program's gets nothing: the
    // records wait (Error says to run plant init), and the version is asked
    // again with the next connection.
    Outcome Forward(const std::string& conninfo, const std::string& folder, Clock::time_point deadline);
    // How many records wait in the folder's outbox.
    std::optional<int64_t> Waiting(const std::string& folder, std::string* error = nullptr);

    // The last count of repeated serial numbers the plant gave; none before
    // the first.
    std::optional<int64_t> RepeatedSerials() const { return repeated_; }

    // The back-off after an outcome: none after a success, else the next
    // step.
    std::chrono::milliseconds Backoff(bool failed);

private:
    std::optional<std::string> OpenOutbox(const std::string& folder, std::vector<std::string>& notes);

    plant::Database plant_;
    std::string conninfo_;
    store::RecordsOutbox outbox_;
    std::string folder_;
    std::string token_;
    std::chrono::milliseconds backoff_{0};
    std::optional<int64_t> repeated_;
    Clock::time_point repeatsAsked_{};
};

// The warning line's text for repeated serial numbers in the plant ("3
// repeated serial numbers in the plant"); empty for none.
std::string RepeatedSerialsText(int64_t count);

}  // namespace app
