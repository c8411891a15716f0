#pragma once
// The plant database's schema: the records of every station in the
// PostgreSQL schema "rombexzoz" (the record's columns, its station among
// them, and when the plant received it), its version, and the two roles a
// DBA grants to login users: rombexzoz_station, which may only insert
// records, and rombexzoz_report, which may only read them.
#include <string>
#include <vector>

namespace plant {

inline constexpr int kPlantSchemaVersion = 1;

// The SQL that brings a schema of version n - 1 to version n, for n from 1
// to kPlantSchemaVersion (index n - 1). Run in one transaction each.
const std::vector<std::string>& SchemaSteps();
// Creates the roles where missing and grants them what they may do.
const std::string& RolesSql();
// What `plant init --print-sql` prints: a script a DBA runs with psql on an
// empty database (every step, the version, the roles), in one transaction.
std::string PrintedSql();

}  // namespace plant
