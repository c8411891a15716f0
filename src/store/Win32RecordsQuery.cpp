// The Windows build has no SQLite: there is no store to read or import to.
#include "store/RecordsQuery.h"

namespace store {

std::optional<std::string> QueryRecords(const std::string&, const RecordsFilter&, QueryAnswer&) { return std::nullopt; }

std::optional<std::string> ImportRows(const std::string&, const std::vector<Row>&, ImportAnswer&) {
    return std::string("this build has no records database");
}

}  // namespace store
