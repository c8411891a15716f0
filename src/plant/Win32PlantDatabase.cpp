// The Windows build has no libpq: no plant database.
#include "plant/PlantDatabase.h"

namespace plant {

namespace {
// Every member in this build answers with this one message, so callers show the same reason
// wherever the plant database is reached.
const char* const kNone = "this build has no plant database (no libpq)";
}

// Every connection string is refused, so no caller gets as far as Connect.
std::optional<std::string> CheckConninfo(const std::string&) { return std::string(kNone); }

struct Database::Impl {};

Database::Database() : impl_(std::make_unique<Impl>()) {}
Database::~Database() = default;
// Available and IsOpen both answer false, so callers can check before trying to connect.
bool Database::Available() { return false; }
std::optional<std::string> Database::Connect(const std::string&) { return std::string(kNone); }
bool Database::IsOpen() const { return false; }
void Database::Close() {}
std::optional<std::string> Database::Send(const std::vector<store::Row>&) { return std::string(kNone); }
std::optional<std::string> Database::Query(const store::RecordsFilter&, std::vector<store::Row>&, std::vector<bool>*) {
    return std::string(kNone);
}
std::optional<int64_t> Database::SchemaVersion(std::string* error) {
    if (error) *error = kNone;
    return std::nullopt;
}
std::optional<int64_t> Database::RepeatedSerials(std::string* error) {
    if (error) *error = kNone;
    return std::nullopt;
}
// These carry the same false flag the libpq build gives for a failed database call, not the true
// flag it gives for refused input.
std::optional<Failure> Database::CreateSeries(const SeriesDefinition&) { return Failure{kNone, false}; }
std::optional<std::string> Database::ListSeries(std::vector<SeriesState>&) { return std::string(kNone); }
std::optional<Failure> Database::EndSeries(const std::string&) { return Failure{kNone, false}; }
// Nothing is leased, and Failed is set as for a database failure, not as for a used-up series.
LeaseAnswer Database::LeaseBlock(const std::string&, int, const std::string&) {
    LeaseAnswer answer;
    answer.Why = kNone;
    answer.Failed = true;
    return answer;
}
std::optional<std::string> Database::Init(std::vector<std::string>&) { return std::string(kNone); }
std::optional<std::string> Database::Exec(const std::string&) { return std::string(kNone); }
std::optional<int64_t> Database::Scalar(const std::string&, std::string* error) {
    if (error) *error = kNone;
    return std::nullopt;
}

}  // namespace plant
