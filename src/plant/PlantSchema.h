#pragma once
// The plant database's schema: the records of every station in the
// PostgreSQL schema "rombexzoz" (the record's columns, its station among
// them, and when the plant received it), its version, the plant series
// (numbers the stations lease in blocks through rombexzoz.lease_serials),
// the good chips that repeat a series' number (rombexzoz.serial_repeats),
// and the two roles a DBA grants to login users: rombexzoz_station, which
// may only insert records, read the series and lease their numbers, and
// rombexzoz_report, which may only read.
#include <cstdint>
#include <string>
#include <vector>

namespace plant {

// 1: the records; 2: their series, the plant series and their leases, the
// repeated serial numbers.
inline constexpr int kPlantSchemaVersion = 2;

// What a station or a command says of a plant whose schema is older than
// its own: its records wait, and `plant init` brings the plant up to date.
std::string OlderSchemaText(int64_t plantVersion);

// The SQL that brings a schema of version n - 1 to version n, for n from 1
// to kPlantSchemaVersion (index n - 1). Run in one transaction each.
const std::vector<std::string>& SchemaSteps();
// Creates the roles where missing and grants them what they may do.
const std::string& RolesSql();
// What `plant init --print-sql` prints: a script a DBA runs with psql on an
// empty database (every step, the version, the roles), in one transaction.
std::string PrintedSql();

}  // namespace plant
