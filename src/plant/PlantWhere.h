#pragma once
// A records filter as the WHERE clause of a query of the plant database:
// the clause holds placeholders ($1, $2, ...) only, the filter's texts go
// as the query's parameters, never into its text.
#include <string>
#include <vector>

#include "store/RecordsFilter.h"

namespace plant {

struct Where {
    std::string Sql;                  // "" or " WHERE ..."
    std::vector<std::string> Params;  // $1, $2, ... in order
};

Where WhereOf(const store::RecordsFilter& filter);

}  // namespace plant
