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

        // Version 2: the series of each record's serial number; the plant
        // series, whose numbers stations lease in blocks; the good chips
        // that repeat a series' number; the version as a function anyone
        // may call (a station may not read the table).
        "ALTER TABLE rombexzoz.records ADD COLUMN series text NOT NULL DEFAULT '';\n"
        "CREATE INDEX records_series_serial ON rombexzoz.records (series, serial);\n"
        // The good chips of a series alone: what finds a repeat.
        "CREATE INDEX records_good_series_serial ON rombexzoz.records (series, serial)\n"
        "  WHERE result = 'OK' AND series <> '' AND serial IS NOT NULL;\n"
        "CREATE TABLE rombexzoz.series (\n"
        "  name text PRIMARY KEY CHECK (name <> ''),\n"
        "  address bigint NOT NULL CHECK (address BETWEEN 0 AND 4294967295),\n"
        "  big_endian boolean NOT NULL,\n"
        "  step integer NOT NULL CHECK (step BETWEEN 1 AND 65535),\n"
        "  first bigint NOT NULL CHECK (first BETWEEN 0 AND 4294967295),\n"
        "  last bigint CHECK (last IS NULL OR last BETWEEN first AND 4294967295),\n"
        "  next bigint NOT NULL,\n"
        "  ended boolean NOT NULL DEFAULT false,\n"
        "  created_at timestamptz NOT NULL DEFAULT now());\n"
        "CREATE TABLE rombexzoz.series_leases (\n"
        "  id bigserial PRIMARY KEY,\n"
        "  series text NOT NULL REFERENCES rombexzoz.series (name),\n"
        "  first bigint NOT NULL,\n"
        "  last bigint NOT NULL,\n"
        "  station text NOT NULL,\n"
        "  leased_at timestamptz NOT NULL DEFAULT now());\n"
        "CREATE INDEX series_leases_series ON rombexzoz.series_leases (series);\n"
        // The next block of up to count numbers: the series' row is locked
        // for the transaction, so two stations never get the same numbers.
        // Nothing when the series is ended or used up; an error when there
        // is no such series. Runs with its owner's rights (a station may
        // neither read the leases nor change a series) and a fixed path.
        "CREATE FUNCTION rombexzoz.lease_serials(series_name text, count integer, station text)\n"
        "  RETURNS TABLE (first bigint, last bigint)\n"
        "  LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$\n"
        "DECLARE\n"
        "  s rombexzoz.series%ROWTYPE;\n"
        "  top bigint;\n"
        "  n bigint;\n"
        "BEGIN\n"
        "  IF count IS NULL OR count < 1 THEN\n"
        "    RAISE EXCEPTION 'a lease takes at least one number' USING ERRCODE = 'invalid_parameter_value';\n"
        "  END IF;\n"
        "  SELECT * INTO s FROM rombexzoz.series AS x WHERE x.name = series_name FOR UPDATE;\n"
        "  IF NOT FOUND THEN\n"
        "    RAISE EXCEPTION 'no plant series \"%\"', series_name USING ERRCODE = 'no_data_found';\n"
        "  END IF;\n"
        "  top := coalesce(s.last, 4294967295);\n"
        "  IF s.ended OR s.next > top THEN\n"
        "    RETURN;\n"
        "  END IF;\n"
        "  n := least(count::bigint, (top - s.next) / s.step + 1);\n"
        "  first := s.next;\n"
        "  last := s.next + (n - 1) * s.step;\n"
        "  UPDATE rombexzoz.series AS x SET next = s.next + n * s.step WHERE x.name = series_name;\n"
        "  INSERT INTO rombexzoz.series_leases (series, first, last, station)\n"
        "    VALUES (series_name, s.next, s.next + (n - 1) * s.step, coalesce(station, ''));\n"
        "  RETURN NEXT;\n"
        "END $f$;\n"
        "REVOKE EXECUTE ON FUNCTION rombexzoz.lease_serials(text, integer, text) FROM PUBLIC;\n"
        // A good chip whose series and number another good chip holds:
        // stored all the same (a station's outbox never waits on it), and
        // listed here, every chip of such a pair.
        "CREATE VIEW rombexzoz.serial_repeats AS\n"
        "  SELECT r.series, r.serial, r.uuid, r.time, r.station, r.channel, r.job\n"
        "  FROM rombexzoz.records AS r\n"
        "  WHERE r.result = 'OK' AND r.series <> '' AND r.serial IS NOT NULL AND EXISTS (\n"
        "    SELECT FROM rombexzoz.records AS o\n"
        "    WHERE o.series = r.series AND o.serial = r.serial AND o.result = 'OK' AND o.uuid <> r.uuid);\n"
        // How many numbers are repeated, for a station's warning line: a
        // scan of the good chips' index (uuid is the key, so more than one
        // row is more than one chip).
        "CREATE FUNCTION rombexzoz.serial_repeat_count() RETURNS bigint\n"
        "  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$\n"
        "  SELECT count(*) FROM (SELECT FROM rombexzoz.records\n"
        "    WHERE result = 'OK' AND series <> '' AND serial IS NOT NULL\n"
        "    GROUP BY series, serial HAVING count(*) > 1) AS d\n"
        "$f$;\n"
        "REVOKE EXECUTE ON FUNCTION rombexzoz.serial_repeat_count() FROM PUBLIC;\n"
        "CREATE FUNCTION rombexzoz.schema_version_number() RETURNS integer\n"
        "  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$\n"
        "  SELECT coalesce(max(version), 0) FROM rombexzoz.schema_version\n"
        "$f$;\n",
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
        "GRANT SELECT ON rombexzoz.records, rombexzoz.schema_version TO rombexzoz_report;\n"
        // The plant series: a station reads their definitions and leases
        // blocks through the function, and changes nothing itself.
        "GRANT SELECT ON rombexzoz.series TO rombexzoz_station;\n"
        "GRANT EXECUTE ON FUNCTION rombexzoz.lease_serials(text, integer, text),\n"
        "  rombexzoz.serial_repeat_count() TO rombexzoz_station;\n"
        "GRANT SELECT ON rombexzoz.series, rombexzoz.series_leases, rombexzoz.serial_repeats TO rombexzoz_report;\n"
        "GRANT EXECUTE ON FUNCTION rombexzoz.serial_repeat_count() TO rombexzoz_report;\n";
    return sql;
}

std::string OlderSchemaText(int64_t plantVersion) {
    return "schema version " + std::to_string(plantVersion) + " is older than this station's " +
           std::to_string(kPlantSchemaVersion) + ": run plant init";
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
