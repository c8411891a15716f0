#pragma once
// The outbox of the station's records database: the records the plant
// database has not yet acknowledged, in the order written. Forwarders take
// them in batches under a claim (a token of their own), so that two
// forwarders of one station (the window and a `plant sync`) never send the
// same record; a batch sent is deleted, one that could not be sent is given
// back. A claim older than kStaleClaimSeconds (its forwarder died) is taken
// again.
//
// Built where SQLite exists: the Windows build has no outbox (Open fails).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/RecordsStore.h"

namespace store {

struct OutboxBatch {
    std::string Token;
    std::vector<Row> Rows;  // in the order written
    size_t Claimed = 0;     // the outbox rows claimed (a row whose record is gone has none in Rows)
};

class RecordsOutbox {
public:
    static constexpr int64_t kStaleClaimSeconds = 300;

    RecordsOutbox();
    ~RecordsOutbox();
    RecordsOutbox(const RecordsOutbox&) = delete;
    RecordsOutbox& operator=(const RecordsOutbox&) = delete;

    // Opens the outbox of an existing store file (RecordsStore::Path(),
    // which made it); an error when it cannot.
    std::optional<std::string> Open(const std::string& storePath);
    bool IsOpen() const;
    void Close();

    // How many records wait (claimed or not); nothing on an error.
    std::optional<int64_t> Waiting(std::string* error = nullptr);
    // Claims the oldest records, at most limit, that no live claim holds,
    // for the token; batch.Claimed is 0 when none wait.
    std::optional<std::string> Claim(const std::string& token, size_t limit, int64_t nowSeconds, OutboxBatch& batch);
    // The batch arrived: its records leave the outbox.
    std::optional<std::string> Done(const OutboxBatch& batch);
    // The batch did not arrive: its records wait again for any forwarder.
    std::optional<std::string> Release(const OutboxBatch& batch);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace store
