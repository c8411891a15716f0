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
    // The records that match the filter, every station's, by time.
    std::optional<std::string> Query(const store::RecordsFilter& filter, std::vector<store::Row>& rows);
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
