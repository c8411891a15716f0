// The Windows build has no SQLite: records go to the day's CSV files alone.
#include "store/RecordsStore.h"

namespace store {

// Holds only the empty path that Path() returns by reference, which needs an object that outlives
// the call.
struct RecordsStore::Impl {
    std::string path;
};

RecordsStore::RecordsStore() : impl_(std::make_unique<Impl>()) {}
RecordsStore::~RecordsStore() = default;
// Callers learn from false that records go to the CSV files alone.
bool RecordsStore::Available() { return false; }
std::optional<std::string> RecordsStore::Open(const std::string&, std::vector<std::string>&) {
    return std::string("this build has no records database");
}
bool RecordsStore::IsOpen() const { return false; }
const std::string& RecordsStore::Path() const { return impl_->path; }
void RecordsStore::Close() {}
// Insert always reports that nothing was stored.
std::optional<std::string> RecordsStore::Insert(const Row&) {
    return std::string("this build has no records database");
}
std::optional<GoodHolder> RecordsStore::FindGoodHolder(const std::string&, int64_t, std::string* error) const {
    if (error) *error = "this build has no records database";
    return std::nullopt;
}
// Sets no error and returns no rows.
std::vector<Row> RecordsStore::ReadAll(std::optional<std::string>*) const { return {}; }
std::string RecordsStore::PragmaValue(const std::string&) const { return {}; }

}  // namespace store
