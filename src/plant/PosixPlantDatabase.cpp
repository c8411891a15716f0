// The plant database through libpq.
#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "plant/PlantDatabase.h"
#include "plant/PlantSchema.h"
#include "plant/PlantWhere.h"

namespace plant {

namespace {

// The order of these names is the order of the 21 fields Send binds and the cell indexes Query
// reads (0 uuid to 20 series), and kColumnCount must equal their count.
constexpr const char* kColumns =
    "uuid,time,channel,port,unit,chip,operation,image,flash_crc,flash_sum,serial_text,serial,result,result_code,"
    "message,duration_ms,station,operator,work_order,job,series";
constexpr int kColumnCount = 21;

// A result, cleared when it goes.
struct Result {
    // Copying is deleted so that no PGresult is ever cleared twice; r may be null when libpq
    // returns no result.
    explicit Result(PGresult* r) : r(r) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    // A null result reads as PGRES_FATAL_ERROR, so it counts as a failure, as does any status
    // other than these two.
    bool Ok() const {
        const ExecStatusType status = PQresultStatus(r);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    PGresult* r;
};

// Strips the trailing newlines and spaces that libpq messages end with; a null or blank message
// becomes "unknown error", and Impl::Failure tests for that text to fall back on the connection's
// message.
std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s.empty() ? "unknown error" : s;
}

// Parses a cell as base 10; libpq gives "" for a NULL cell, so NULL and text that is not a number
// both read as 0.
int64_t Number(const PGresult* r, int row, int column) { return std::strtoll(PQgetvalue(r, row, column), nullptr, 10); }

}  // namespace

// Refuses a string libpq cannot parse, giving libpq's own message, and one whose password keyword
// has a non-empty value; an empty password= passes.
std::optional<std::string> CheckConninfo(const std::string& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        std::string text = "not a libpq connection string: " + Trimmed(error);
        PQfreemem(error);
        return text;
    }
    bool password = false;
    // The option array lists every known keyword, set or not, and ends with a null keyword, so
    // only a non-empty val counts as a password.
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) password = true;
    PQconninfoFree(options);
    if (password)
        return std::string(
            "the plant database's connection string holds a password: leave it out and put it in a password "
            "file readable only by its owner (~/.pgpass, or the file PGPASSFILE or passfile= names)");
    return std::nullopt;
}

// conn is null while not connected; each call checks it first, and Failure sets it back to null
// when the connection broke.
struct Database::Impl {
    PGconn* conn = nullptr;

    // The connection's last error; a connection that broke is closed so
    // that the next Connect starts afresh.
    std::string Failure(const PGresult* r) {
        // The result's own message comes first; with no result, or with an empty message, the
        // connection's message is used instead.
        std::string text = Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn));
        if (text == "unknown error") text = Trimmed(PQerrorMessage(conn));
        // Finishing the connection also ends any open transaction on it, and later calls answer
        // "not connected" until Connect runs again.
        if (PQstatus(conn) != CONNECTION_OK) {
            PQfinish(conn);
            conn = nullptr;
        }
        return text;
    }

    std::optional<std::string> Run(const std::string& sql, const std::vector<std::string>& params = {},
                                   const std::vector<bool>& nulls = {}) {
        if (!conn) return std::string("not connected to the plant database");
        // PQexecParams takes one statement only, so text without parameters, such as Init's
        // statements joined by semicolons, goes through PQexec.
        if (params.empty()) {  // the program's own text, perhaps several statements
            Result result(PQexec(conn, sql.c_str()));
            if (!result.Ok()) return Failure(result.r);
            return std::nullopt;
        }
        std::vector<const char*> values;
        values.reserve(params.size());
        // A position past the end of nulls means not null; a true entry sends SQL NULL and its
        // params text is ignored.
        for (size_t i = 0; i < params.size(); ++i)
            values.push_back(i < nulls.size() && nulls[i] ? nullptr : params[i].c_str());
        // No parameter types are given, so the server infers them from the casts in the statement;
        // every value goes and comes back as text (format 0).
        Result result(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0));
        if (!result.Ok()) return Failure(result.r);
        return std::nullopt;
    }

    // A statement of one command with its parameters (none: NULL): the
    // result, or nothing with the error and its SQLSTATE.
    std::unique_ptr<Result> Call(const std::string& sql, const std::vector<std::optional<std::string>>& params,
                                 std::string& error, std::string* state = nullptr) {
        if (!conn) {
            error = "not connected to the plant database";
            return nullptr;
        }
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
        auto result = std::make_unique<Result>(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                                            values.data(), nullptr, nullptr, 0));
        if (result->Ok()) return result;
        // state is set to empty when there is no result or the error carries no SQLSTATE.
        if (state) {
            const char* code = result->r ? PQresultErrorField(result->r, PG_DIAG_SQLSTATE) : nullptr;
            *state = code ? code : "";
        }
        error = Failure(result->r);
        return nullptr;
    }
};

Database::Database() : impl_(std::make_unique<Impl>()) {}
Database::~Database() { Close(); }

// The libpq build always answers true; the Windows build answers false.
bool Database::Available() { return true; }
bool Database::IsOpen() const { return impl_->conn != nullptr; }

// Closing twice, or closing with no connection, does nothing more.
void Database::Close() {
    if (impl_->conn) PQfinish(impl_->conn);
    impl_->conn = nullptr;
}

std::optional<std::string> Database::Connect(const std::string& conninfo) {
    // An earlier connection is closed first, so a refused string or a failed attempt leaves the
    // database not connected.
    Close();
    if (auto refused = CheckConninfo(conninfo)) return refused;
    // The program's defaults first: what the connection string says wins.
    const std::string timeout = std::to_string(kConnectTimeoutSeconds);
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {timeout.c_str(), "rombexzoz", conninfo.c_str(), nullptr};
    // With expand_dbname = 1, libpq parses the dbname value as a full connection string, and the
    // keywords it sets replace earlier entries: a conninfo with connect_timeout=5 overrides
    // kConnectTimeoutSeconds.
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn) return std::string("out of memory");
    // A PGconn that failed is still allocated and must be freed with PQfinish.
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string error = "cannot connect to the plant database: " + Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        return error;
    }
    // The server's notices ("already exists, skipping") are no output of
    // the program's.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // The connection is stored before the SET, because Run refuses to run without impl_->conn.
    impl_->conn = conn;
    // Every later statement on this connection is bounded by kStatementTimeoutMs; if this SET
    // fails, the connection is dropped.
    if (auto error = impl_->Run("SET statement_timeout = " + std::to_string(kStatementTimeoutMs))) {
        Close();
        return "cannot use the plant database: " + *error;
    }
    return std::nullopt;
}

std::optional<std::string> Database::Send(const std::vector<store::Row>& rows) {
    // An empty batch sends nothing and succeeds.
    if (rows.empty()) return std::nullopt;
    std::string sql = std::string("INSERT INTO rombexzoz.records (") + kColumns + ") VALUES ";
    std::vector<std::string> params;
    std::vector<bool> nulls;
    params.reserve(rows.size() * kColumnCount);
    nulls.reserve(rows.size() * kColumnCount);
    for (size_t i = 0; i < rows.size(); ++i) {
        const store::Row& r = rows[i];
        // Each row gets 21 placeholders numbered i * 21 + c + 1: row 0 takes $1 to $21 and row 1
        // takes $22 to $42, matching the row-major order in which params is filled below.
        sql += i ? ",(" : "(";
        for (int c = 0; c < kColumnCount; ++c)
            sql += (c ? ",$" : "$") + std::to_string(i * kColumnCount + static_cast<size_t>(c) + 1);
        sql += ")";
        // Numbers go as decimal text; an absent serial gives an empty string here, which nulls
        // turns into NULL.
        const std::string fields[kColumnCount] = {r.Uuid,
                                                  r.Time,
                                                  std::to_string(r.Channel),
                                                  r.Port,
                                                  r.Unit,
                                                  r.Chip,
                                                  r.Operation,
                                                  r.ImageFile,
                                                  std::to_string(r.FlashCrc),
                                                  std::to_string(r.FlashSum),
                                                  r.SerialText,
                                                  r.Serial ? std::to_string(*r.Serial) : std::string(),
                                                  r.Result,
                                                  std::to_string(r.ResultCode),
                                                  r.Message,
                                                  std::to_string(r.DurationMs),
                                                  r.Station,
                                                  r.Operator,
                                                  r.WorkOrder,
                                                  r.Job,
                                                  r.Series};
        for (int c = 0; c < kColumnCount; ++c) {
            params.push_back(fields[c]);
            // Index 11 is serial, the only column ever sent as NULL; other empty texts go as empty
            // strings.
            nulls.push_back(c == 11 && !r.Serial);
        }
    }
    // A record the plant holds already (its UUID, the table's only unique
    // key) is skipped. Without a conflict target: naming one (uuid) would
    // need the SELECT privilege on it, and a station may only insert.
    sql += " ON CONFLICT DO NOTHING";
    // All rows go in one INSERT statement, so a row that fails stores none of the batch.
    return impl_->Run(sql, params, nulls);
}

std::optional<std::string> Database::Query(const store::RecordsFilter& filter, std::vector<store::Row>& rows,
                                           std::vector<bool>* repeated) {
    // The outputs are cleared first, so on any error the caller gets empty rows and an empty
    // repeated.
    rows.clear();
    if (repeated) repeated->clear();
    if (!impl_->conn) return std::string("not connected to the plant database");
    // WhereOf numbers its placeholders from $1 and returns their texts in that order; the query
    // adds no placeholders of its own.
    const Where where = WhereOf(filter);
    // Whether another good chip holds the row's series and number: the
    // (series, serial) index answers it.
    const std::string sql = std::string("SELECT ") + kColumns +
                            ", (result = 'OK' AND series <> '' AND serial IS NOT NULL AND EXISTS ("
                            "SELECT FROM rombexzoz.records AS o WHERE o.series = r.series AND o.serial = r.serial"
                            " AND o.result = 'OK' AND o.uuid <> r.uuid)) FROM rombexzoz.records AS r" +
                            where.Sql + " ORDER BY time, uuid";
    // The 22nd column is true only for an OK row with a series and a serial that another OK row
    // with a different uuid shares. Rows come in time order, with uuid breaking ties.
    std::vector<const char*> values;
    for (const std::string& p : where.Params) values.push_back(p.c_str());
    Result result(PQexecParams(impl_->conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0));
    if (!result.Ok()) {
        std::string error = impl_->Failure(result.r);
        // A plant not yet brought to this program's schema lacks columns.
        if (const auto version = SchemaVersion(); version && *version < kPlantSchemaVersion)
            error = OlderSchemaText(*version);
        return error;
    }
    // Expects 21 columns plus the repeated flag; any other shape is refused before any cell is
    // read.
    if (PQnfields(result.r) != kColumnCount + 1) return std::string("the plant database answered other columns");
    const int count = PQntuples(result.r);
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto text = [&](int c) { return std::string(PQgetvalue(result.r, i, c)); };
        store::Row r;
        r.Uuid = text(0);
        r.Time = text(1);
        r.Channel = static_cast<int>(Number(result.r, i, 2));
        r.Port = text(3);
        r.Unit = text(4);
        r.Chip = text(5);
        r.Operation = text(6);
        r.ImageFile = text(7);
        r.FlashCrc = static_cast<int>(Number(result.r, i, 8));
        r.FlashSum = static_cast<int>(Number(result.r, i, 9));
        r.SerialText = text(10);
        // serial is the only column checked for NULL, which keeps an absent serial apart from
        // serial 0.
        if (!PQgetisnull(result.r, i, 11)) r.Serial = Number(result.r, i, 11);
        r.Result = text(12);
        r.ResultCode = static_cast<int>(Number(result.r, i, 13));
        r.Message = text(14);
        r.DurationMs = Number(result.r, i, 15);
        r.Station = text(16);
        r.Operator = text(17);
        r.WorkOrder = text(18);
        r.Job = text(19);
        r.Series = text(20);
        // PostgreSQL sends a boolean as the text t or f.
        if (repeated) repeated->push_back(text(21) == "t");
        rows.push_back(std::move(r));
    }
    return std::nullopt;
}

std::optional<std::string> Database::Init(std::vector<std::string>& notes) {
    if (!impl_->conn) return std::string("not connected to the plant database");
    // One init at a time (an advisory lock), each step with its version in
    // one transaction: an interrupted upgrade leaves the last version whole.
    const auto rollback = [this](std::string error) {
        if (impl_->conn) Result ignored(PQexec(impl_->conn, "ROLLBACK"));
        return error;
    };
    // Each turn applies at most one step in its own transaction. From version 0, the first turn
    // runs SchemaSteps()[0] and records 1, the next reads 1 and runs step 1, and so on until the
    // stored version equals kPlantSchemaVersion.
    for (;;) {
        if (auto error = impl_->Run("BEGIN")) return error;
        // The transaction-scoped advisory lock is held until COMMIT or ROLLBACK, so a second init
        // waits here and then reads the version the first one committed.
        if (auto error = impl_->Run("SELECT pg_advisory_xact_lock(2002260026);"
                                    "CREATE SCHEMA IF NOT EXISTS rombexzoz;"
                                    "CREATE TABLE IF NOT EXISTS rombexzoz.schema_version (version integer NOT NULL)"))
            return rollback(*error);
        // max over an empty table is NULL, so coalesce gives 0 for a plant never set up.
        Result version(PQexec(impl_->conn, "SELECT coalesce(max(version), 0) FROM rombexzoz.schema_version"));
        if (!version.Ok() || PQntuples(version.r) != 1) return rollback(impl_->Failure(version.r));
        const int64_t stored = Number(version.r, 0, 0);
        // A plant newer than this program is left as it is: there is no step for it here.
        if (stored > kPlantSchemaVersion)
            return rollback("the plant database has schema version " + std::to_string(stored) +
                            ", newer than this program's " + std::to_string(kPlantSchemaVersion));
        if (stored == kPlantSchemaVersion) {
            if (auto error = impl_->Run("COMMIT")) return error;
            // When notes is empty on entry, this note appears only if no step ran in this call.
            if (notes.empty()) notes.push_back("plant schema at version " + std::to_string(stored));
            break;
        }
        // SchemaSteps() is indexed by the stored version, so step n takes the schema from n to n +
        // 1. The version table is emptied and given its one new row in the step's own transaction.
        const std::string step = SchemaSteps()[static_cast<size_t>(stored)] +
                                 ";DELETE FROM rombexzoz.schema_version;INSERT INTO rombexzoz.schema_version VALUES (" +
                                 std::to_string(stored + 1) + ")";
        if (auto error = impl_->Run(step)) return rollback(*error);
        // COMMIT also releases the advisory lock; the next turn takes it again.
        if (auto error = impl_->Run("COMMIT")) return error;
        notes.push_back("plant schema brought to version " + std::to_string(stored + 1));
    }
    // Creating roles needs superuser or CREATEROLE; without either, init still succeeds and only
    // adds a note.
    Result may(PQexec(impl_->conn, "SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = current_user"));
    if (!may.Ok()) return impl_->Failure(may.r);
    // No pg_roles row for the current user counts as not allowed.
    if (PQntuples(may.r) != 1 || std::strcmp(PQgetvalue(may.r, 0, 0), "t") != 0) {
        notes.push_back(
            "roles not created: this user may not create roles (plant init --print-sql gives a DBA the SQL)");
        return std::nullopt;
    }
    // The roles get their own transaction after the schema is current, so a failure here rolls
    // back only the roles and leaves the committed upgrades in place.
    if (auto error = impl_->Run("BEGIN")) return error;
    if (auto error = impl_->Run(RolesSql())) return rollback(*error);
    if (auto error = impl_->Run("COMMIT")) return error;
    notes.push_back(
        "roles rombexzoz_station (inserts records, leases serial numbers) and rombexzoz_report (read only) ready");
    return std::nullopt;
}

// Runs the text as it stands through PQexec, which accepts several statements; any rows a query
// returns are dropped.
std::optional<std::string> Database::Exec(const std::string& sql) {
    if (!impl_->conn) return std::string("not connected to the plant database");
    Result result(PQexec(impl_->conn, sql.c_str()));
    if (!result.Ok()) return impl_->Failure(result.r);
    return std::nullopt;
}

}  // namespace plant

namespace plant {

// Answers the first column of the first row read in base 10; a failed query, or one with no row or
// no column, answers nothing with the error.
std::optional<int64_t> Database::Scalar(const std::string& sql, std::string* error) {
    if (!impl_->conn) {
        if (error) *error = "not connected to the plant database";
        return std::nullopt;
    }
    Result result(PQexec(impl_->conn, sql.c_str()));
    if (!result.Ok() || PQntuples(result.r) < 1 || PQnfields(result.r) < 1) {
        const std::string failure = impl_->Failure(result.r);
        if (error) *error = failure;
        return std::nullopt;
    }
    // A NULL value gives 0, as Number reads it.
    return Number(result.r, 0, 0);
}

}  // namespace plant

namespace plant {

namespace {

// SQLSTATEs the series calls tell apart.
constexpr const char* kUndefinedFunction = "42883";
// LeaseBlock reads P0002 (no_data_found) as an unknown series name; SchemaVersion reads 3F000 as
// the rombexzoz schema itself being absent.
constexpr const char* kInvalidSchemaName = "3F000";
constexpr const char* kNoDataFound = "P0002";
constexpr const char* kUndefinedTable = "42P01";

// A table or function of the series missing: a plant of an older schema,
// which `plant init` brings up to date.
void ExplainOlder(Database& db, const std::string& state, std::string& failure) {
    // Every other SQLSTATE keeps the server's text, and so does a schema-version look-up that
    // answers nothing.
    if (state != kUndefinedTable && state != kUndefinedFunction) return;
    if (const auto version = db.SchemaVersion(); version && *version < kPlantSchemaVersion)
        failure = OlderSchemaText(*version);
}

// NULL, or a value outside 0..0xFFFFFFFF, gives nothing rather than a truncated number: -1 and
// 4294967296 both read as none.
std::optional<uint32_t> Number32(const PGresult* r, int row, int column) {
    if (PQgetisnull(r, row, column)) return std::nullopt;
    const int64_t value = Number(r, row, column);
    if (value < 0 || value > 0xFFFFFFFFLL) return std::nullopt;
    return static_cast<uint32_t>(value);
}

}  // namespace

std::optional<int64_t> Database::SchemaVersion(std::string* error) {
    std::string failure, state;
    // The function came with version 2: a plant without it is older.
    const auto result = impl_->Call("SELECT rombexzoz.schema_version_number()", {}, failure, &state);
    if (result) return Number(result->r, 0, 0);
    // A missing function means version 1 and a missing schema means version 0; any other failure
    // answers nothing and passes the error on.
    if (state == kUndefinedFunction) return 1;
    if (state == kInvalidSchemaName) return 0;
    if (error) *error = failure;
    return std::nullopt;
}

std::optional<int64_t> Database::RepeatedSerials(std::string* error) {
    std::string failure, state;
    const auto result = impl_->Call("SELECT rombexzoz.serial_repeat_count()", {}, failure, &state);
    // A successful call must give exactly one row; any other row count is reported as no count.
    if (result && PQntuples(result->r) == 1) return Number(result->r, 0, 0);
    ExplainOlder(*this, state, failure);
    if (error) *error = result ? "the plant database gave no count" : failure;
    return std::nullopt;
}

std::optional<Failure> Database::CreateSeries(const SeriesDefinition& d) {
    // A definition that SeriesDefinitionError refuses never reaches the server. The flag is true
    // for such a refusal and for a name already taken, and false where the database call failed.
    if (auto error = SeriesDefinitionError(d)) return Failure{*error, true};
    std::string failure, state;
    const std::string first = std::to_string(d.First);
    // $5 serves as both first and next, so a new series hands out its first number first; ON
    // CONFLICT (name) makes a duplicate name insert zero rows instead of raising an error.
    const auto result = impl_->Call(
        "INSERT INTO rombexzoz.series (name, address, big_endian, step, first, last, next)"
        " VALUES ($1, $2::bigint, $3::boolean, $4::integer, $5::bigint, $6::bigint, $5::bigint)"
        " ON CONFLICT (name) DO NOTHING",
        {d.Name, std::to_string(d.Address), std::string(d.BigEndian ? "true" : "false"), std::to_string(d.Step), first,
         d.Last ? std::optional<std::string>(std::to_string(*d.Last)) : std::nullopt},
        failure, &state);
    if (!result) {
        ExplainOlder(*this, state, failure);
        return Failure{failure, false};
    }
    // PQcmdTuples gives the affected row count as text: "1" for a new series, "0" when the name
    // was taken.
    if (std::strcmp(PQcmdTuples(result->r), "1") != 0)
        return Failure{"a plant series \"" + d.Name + "\" exists already", true};
    return std::nullopt;
}

std::optional<std::string> Database::ListSeries(std::vector<SeriesState>& series) {
    series.clear();
    std::string failure, state;
    const auto result = impl_->Call(
        "SELECT name, address, big_endian, step, first, last, next, ended, created_at::text"
        " FROM rombexzoz.series ORDER BY name",
        {}, failure, &state);
    if (!result) {
        ExplainOlder(*this, state, failure);
        return failure;
    }
    const PGresult* r = result->r;
    for (int i = 0; i < PQntuples(r); ++i) {
        SeriesState s;
        s.Definition.Name = PQgetvalue(r, i, 0);
        // The value_or defaults keep a row with a NULL or out-of-range cell readable; step falls
        // back to 1, so the divisions below never divide by zero.
        s.Definition.Address = Number32(r, i, 1).value_or(0);
        s.Definition.BigEndian = std::strcmp(PQgetvalue(r, i, 2), "t") == 0;
        s.Definition.Step = Number32(r, i, 3).value_or(1);
        s.Definition.First = Number32(r, i, 4).value_or(0);
        s.Definition.Last = Number32(r, i, 5);
        s.Next = Number(r, i, 6);
        s.Ended = std::strcmp(PQgetvalue(r, i, 7), "t") == 0;
        s.CreatedAt = PQgetvalue(r, i, 8);
        const int64_t step = s.Definition.Step;
        // For example, first 100, step 10 and next 130 give (130 - 100) / 10 = 3 leased.
        s.Leased = static_cast<uint64_t>((s.Next - s.Definition.First) / step);
        if (s.Definition.Last) {
            const int64_t last = *s.Definition.Last;
            // With last 190, that series has (190 - 130) / 10 + 1 = 7 left; an ended series, or
            // one whose next has passed last, has 0.
            s.Remaining = s.Ended || s.Next > last ? 0 : static_cast<uint64_t>((last - s.Next) / step + 1);
        }
        series.push_back(std::move(s));
    }
    return std::nullopt;
}

std::optional<Failure> Database::EndSeries(const std::string& name) {
    // Only the name is checked here; a series that is already ended still matches one row, so
    // ending it again succeeds.
    if (auto error = SeriesNameError(name)) return Failure{*error, true};
    std::string failure, state;
    const auto result =
        impl_->Call("UPDATE rombexzoz.series SET ended = true WHERE name = $1", {name}, failure, &state);
    if (!result) {
        ExplainOlder(*this, state, failure);
        return Failure{failure, false};
    }
    // Zero affected rows means no series has that name.
    if (std::strcmp(PQcmdTuples(result->r), "1") != 0) return Failure{"no plant series \"" + name + "\"", true};
    return std::nullopt;
}

LeaseAnswer Database::LeaseBlock(const std::string& name, int count, const std::string& station) {
    LeaseAnswer answer;
    // A count below 1 is refused before any call, and Failed is not set.
    if (count < 1) {
        answer.Why = "a lease takes at least one number";
        return answer;
    }
    std::string failure, state;
    const auto result = impl_->Call("SELECT first, last FROM rombexzoz.lease_serials($1, $2::integer, $3)",
                                    {name, std::to_string(count), station}, failure, &state);
    if (!result) {
        ExplainOlder(*this, state, failure);
        // no_data_found becomes an unknown-name answer with Failed false; any other failure keeps
        // the database's text and sets Failed.
        answer.Why = state == kNoDataFound ? "no plant series \"" + name + "\"" : failure;
        answer.Failed = state != kNoDataFound;
        return answer;
    }
    // One row is a lease, accepted only when both ends fit in 32 bits and first is not above last.
    if (PQntuples(result->r) == 1) {
        const auto first = Number32(result->r, 0, 0);
        const auto last = Number32(result->r, 0, 1);
        if (first && last && *first <= *last) {
            answer.Leased = Block{*first, *last};
            return answer;
        }
        answer.Why = "the plant database answered a block outside the numbers";
        answer.Failed = true;
        return answer;
    }
    // None: ended or used up; the series' row says which.
    const auto ended = impl_->Call("SELECT ended FROM rombexzoz.series WHERE name = $1", {name}, failure);
    // If this look-up fails or finds no row, isEnded is false and the answer says used up; Failed
    // is not set on this path.
    const bool isEnded = ended && PQntuples(ended->r) == 1 && std::strcmp(PQgetvalue(ended->r, 0, 0), "t") == 0;
    answer.Why = "plant series \"" + name + "\" is " + (isEnded ? "ended" : "used up");
    return answer;
}

}  // namespace plant
