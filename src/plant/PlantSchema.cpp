#include "plant/PlantSchema.h"

namespace plant {

const std::vector<std::string>& SchemaSteps() {
    // Text compares as bytes (COLLATE "C"): the time bounds are prefixes of
    // ISO time texts, as in the station's own store.
    static const std::vector<std::string> steps = {
        "CREATE TABLE rombexzoz.records (\n"
        "  uuid text PRIMARY KEY,\n"
        "  time text COLLATE \"C\" NOT NULL,\n"
        "  channel integer NOT NULL,\n"
        "  port text NOT NULL,\n"
        "  unit text NOT NULL,\n"
        "  chip text NOT NULL,\n"
        "  operation text NOT NULL,\n"
        "  image text NOT NULL,\n"
        "  flash_crc integer NOT NULL,\n"
        "  flash_sum integer NOT NULL,\n"
        "  serial_text text NOT NULL,\n"
        "  serial bigint,\n"
        "  result text NOT NULL,\n"
        "  result_code integer NOT NULL,\n"
        "  message text NOT NULL,\n"
        "  duration_ms bigint NOT NULL,\n"
        "  station text NOT NULL,\n"
        "  operator text NOT NULL,\n"
        "  work_order text NOT NULL,\n"
        "  job text NOT NULL,\n"
        "  received_at timestamptz NOT NULL DEFAULT now());\n"
        "CREATE INDEX records_time ON rombexzoz.records (time);\n"
        "CREATE INDEX records_station ON rombexzoz.records (station);\n"
        "CREATE INDEX records_serial ON rombexzoz.records (serial);\n"
        "CREATE INDEX records_job ON rombexzoz.records (job);\n"
        "CREATE INDEX records_work_order ON rombexzoz.records (work_order);\n",
    };
    return steps;
}

const std::string& RolesSql() {
    // INSERT ... ON CONFLICT DO NOTHING (without a conflict target) needs
    // the INSERT privilege alone: a station can neither read nor change
    // what the plant holds.
    static const std::string sql =
        "DO $$ BEGIN\n"
        "  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'rombexzoz_station') THEN\n"
        "    CREATE ROLE rombexzoz_station NOLOGIN;\n"
        "  END IF;\n"
        "  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'rombexzoz_report') THEN\n"
        "    CREATE ROLE rombexzoz_report NOLOGIN;\n"
        "  END IF;\n"
        "END $$;\n"
        "GRANT USAGE ON SCHEMA rombexzoz TO rombexzoz_station, rombexzoz_report;\n"
        "GRANT INSERT ON rombexzoz.records TO rombexzoz_station;\n"
        "GRANT SELECT ON rombexzoz.records, rombexzoz.schema_version TO rombexzoz_report;\n";
    return sql;
}

std::string PrintedSql() {
    std::string sql = "-- The plant database of the Rombex200ZOZ stations, schema version " +
                      std::to_string(kPlantSchemaVersion) +
                      ".\n-- Run once on the plant database, e.g. psql -v ON_ERROR_STOP=1 -d DB -f plant.sql\nBEGIN;\n"
                      "CREATE SCHEMA IF NOT EXISTS rombexzoz;\n"
                      "CREATE TABLE IF NOT EXISTS rombexzoz.schema_version (version integer NOT NULL);\n";
    for (size_t i = 0; i < SchemaSteps().size(); ++i)
        sql += "-- version " + std::to_string(i + 1) + "\n" + SchemaSteps()[i];
    sql += "DELETE FROM rombexzoz.schema_version;\nINSERT INTO rombexzoz.schema_version VALUES (" +
           std::to_string(kPlantSchemaVersion) + ");\n";
    sql += "-- the roles: grant rombexzoz_station to each station's login, rombexzoz_report to readers\n";
    sql += RolesSql();
    sql += "COMMIT;\n";
    return sql;
}

}  // namespace plant
