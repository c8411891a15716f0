// The Windows build has no libpq: no plant database.
#include "plant/PlantDatabase.h"

namespace plant {

namespace {
const char* const kNone = "this build has no plant database (no libpq)";
}

std::optional<std::string> CheckConninfo(const std::string&) { return std::string(kNone); }

struct Database::Impl {};

Database::Database() : impl_(std::make_unique<Impl>()) {}
Database::~Database() = default;
bool Database::Available() { return false; }
std::optional<std::string> Database::Connect(const std::string&) { return std::string(kNone); }
bool Database::IsOpen() const { return false; }
void Database::Close() {}
std::optional<std::string> Database::Send(const std::vector<store::Row>&) { return std::string(kNone); }
std::optional<std::string> Database::Query(const store::RecordsFilter&, std::vector<store::Row>&) {
    return std::string(kNone);
}
std::optional<std::string> Database::Init(std::vector<std::string>&) { return std::string(kNone); }
std::optional<std::string> Database::Exec(const std::string&) { return std::string(kNone); }
std::optional<int64_t> Database::Scalar(const std::string&, std::string* error) {
    if (error) *error = kNone;
    return std::nullopt;
}

}  // namespace plant
