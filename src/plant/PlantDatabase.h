#pragma once
// A connection to the plant database (PostgreSQL, through libpq): sending
// a station's records, reading every station's, and creating or upgrading
// the schema. Every call blocks: the program makes them on its records
// thread or in a command-line command, never on the window's thread.
//
// Built where libpq exists; the Windows build has none (Available() false,
// every call an error saying so).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plant/PlantSeries.h"
#include "store/RecordsFilter.h"
#include "store/RecordsStore.h"

namespace plant {

// How long a connection attempt may take, in seconds (unless the
// connection string says otherwise), and a statement.
inline constexpr int kConnectTimeoutSeconds = 5;
inline constexpr int kStatementTimeoutMs = 30000;

// A libpq connection string the program may use: an error when it is none
// or names a password (a password comes from the password file, PGPASSFILE
// or ~/.pgpass, never from a setting or a command line).
std::optional<std::string> CheckConninfo(const std::string& conninfo);

struct LeaseAnswer {
    std::optional<Block> Leased;  // none when no block was leased
    // When none: why. Failed: the server could not be asked (try again
    // later); otherwise the series has no numbers for this station (used
    // up, ended, or no such series).
    std::string Why;
    bool Failed = false;
};

// An error of a call that can also be refused: Refused when the request
// itself is wrong (no such series, one of that name exists), else the
// server failed.
struct Failure {
    std::string Text;
    bool Refused = false;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // False where the build has no libpq.
    static bool Available();

    // Connects (checking the string first); an error when it cannot.
    std::optional<std::string> Connect(const std::string& conninfo);
    // Whether the connection is up (false after a failure that lost it).
    bool IsOpen() const;
    void Close();

    // Inserts the rows in one statement; a row the plant already holds
    // (by its UUID) is left as it is.
    std::optional<std::string> Send(const std::vector<store::Row>& rows);
    // The records that match the filter, every station's, by time. With
    // repeated: for each row, whether it is a good chip whose series and
    // serial number another good chip holds (rombexzoz.serial_repeats).
    std::optional<std::string> Query(const store::RecordsFilter& filter, std::vector<store::Row>& rows,
                                     std::vector<bool>* repeated = nullptr);
    // The plant's schema version, as any role may ask it (0: no schema).
    std::optional<int64_t> SchemaVersion(std::string* error = nullptr);
    // How many serial numbers good chips of one series share (each pair or
    // more counted once).
    std::optional<int64_t> RepeatedSerials(std::string* error = nullptr);

    // The plant series: made, listed and ended by the plant's owner (or a
    // DBA); a station reads them and leases blocks.
    std::optional<Failure> CreateSeries(const SeriesDefinition& definition);
    std::optional<std::string> ListSeries(std::vector<SeriesState>& series);
    std::optional<Failure> EndSeries(const std::string& name);
    // The series' next block of up to count numbers, for the station: taken
    // atomically (rombexzoz.lease_serials), so that no two leases overlap.
    LeaseAnswer LeaseBlock(const std::string& name, int count, const std::string& station);
    // Creates or upgrades the schema; creates the roles where the user may
    // (notes says what was done).
    std::optional<std::string> Init(std::vector<std::string>& notes);
    // Runs SQL text of the program's own (or a test's).
    std::optional<std::string> Exec(const std::string& sql);
    // The first column of the first row of the program's own query, as a
    // number (count(*) and such); nothing on an error.
    std::optional<int64_t> Scalar(const std::string& sql, std::string* error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plant
