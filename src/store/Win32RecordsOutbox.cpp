// The Windows build has no records database, so no outbox.
#include "store/RecordsOutbox.h"

namespace store {

// Empty, because there is nothing to hold where no outbox exists.
struct RecordsOutbox::Impl {};

RecordsOutbox::RecordsOutbox() : impl_(std::make_unique<Impl>()) {}
RecordsOutbox::~RecordsOutbox() = default;
// Every operation except IsOpen and Close reports this same error, so callers find an outbox that
// never opens.
std::optional<std::string> RecordsOutbox::Open(const std::string&) {
    return std::string("this build has no records database");
}
bool RecordsOutbox::IsOpen() const { return false; }
void RecordsOutbox::Close() {}
// Returns no count and writes the reason only when the caller passed somewhere to put it.
std::optional<int64_t> RecordsOutbox::Waiting(std::string* error) {
    if (error) *error = "this build has no records database";
    return std::nullopt;
}
// Empties the batch before failing, so a caller that checks batch.Claimed sees 0 and not an
// earlier batch's rows.
std::optional<std::string> RecordsOutbox::Claim(const std::string&, size_t, int64_t, OutboxBatch& batch) {
    batch.Rows.clear();
    batch.Claimed = 0;
    return std::string("this build has no records database");
}
std::optional<std::string> RecordsOutbox::Done(const OutboxBatch&) {
    return std::string("this build has no records database");
}
std::optional<std::string> RecordsOutbox::Release(const OutboxBatch&) {
    return std::string("this build has no records database");
}

}  // namespace store
