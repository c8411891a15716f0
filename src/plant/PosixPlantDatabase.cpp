// The plant database through libpq.
#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

#include "plant/PlantDatabase.h"
#include "plant/PlantSchema.h"
#include "plant/PlantWhere.h"

namespace plant {

namespace {

constexpr const char* kColumns =
    "uuid,time,channel,port,unit,chip,operation,image,flash_crc,flash_sum,serial_text,serial,result,result_code,"
    "message,duration_ms,station,operator,work_order,job";
constexpr int kColumnCount = 20;

// A result, cleared when it goes.
struct Result {
    explicit Result(PGresult* r) : r(r) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool Ok() const {
        const ExecStatusType status = PQresultStatus(r);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    PGresult* r;
};

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s.empty() ? "unknown error" : s;
}

int64_t Number(const PGresult* r, int row, int column) { return std::strtoll(PQgetvalue(r, row, column), nullptr, 10); }

}  // namespace

std::optional<std::string> CheckConninfo(const std::string& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        std::string text = "not a libpq connection string: " + Trimmed(error);
        PQfreemem(error);
        return text;
    }
    bool password = false;
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val) password = true;
    PQconninfoFree(options);
    if (password)
        return std::string(
            "the plant database's connection string holds a password: leave it out and put it in a password "
            "file readable only by its owner (~/.pgpass, or the file PGPASSFILE or passfile= names)");
    return std::nullopt;
}

struct Database::Impl {
    PGconn* conn = nullptr;

    // The connection's last error; a connection that broke is closed so
    // that the next Connect starts afresh.
    std::string Failure(const PGresult* r) {
        std::string text = Trimmed(r ? PQresultErrorMessage(r) : PQerrorMessage(conn));
        if (text == "unknown error") text = Trimmed(PQerrorMessage(conn));
        if (PQstatus(conn) != CONNECTION_OK) {
            PQfinish(conn);
            conn = nullptr;
        }
        return text;
    }

    std::optional<std::string> Run(const std::string& sql, const std::vector<std::string>& params = {},
                                   const std::vector<bool>& nulls = {}) {
        if (!conn) return std::string("not connected to the plant database");
        if (params.empty()) {  // the program's own text, perhaps several statements
            Result result(PQexec(conn, sql.c_str()));
            if (!result.Ok()) return Failure(result.r);
            return std::nullopt;
        }
        std::vector<const char*> values;
        values.reserve(params.size());
        for (size_t i = 0; i < params.size(); ++i)
            values.push_back(i < nulls.size() && nulls[i] ? nullptr : params[i].c_str());
        Result result(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0));
        if (!result.Ok()) return Failure(result.r);
        return std::nullopt;
    }
};

Database::Database() : impl_(std::make_unique<Impl>()) {}
Database::~Database() { Close(); }

bool Database::Available() { return true; }
bool Database::IsOpen() const { return impl_->conn != nullptr; }

void Database::Close() {
    if (impl_->conn) PQfinish(impl_->conn);
    impl_->conn = nullptr;
}

std::optional<std::string> Database::Connect(const std::string& conninfo) {
    Close();
    if (auto refused = CheckConninfo(conninfo)) return refused;
    // The program's defaults first: what the connection string says wins.
    const std::string timeout = std::to_string(kConnectTimeoutSeconds);
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {timeout.c_str(), "rombexzoz", conninfo.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn) return std::string("out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string error = "cannot connect to the plant database: " + Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        return error;
    }
    // The server's notices ("already exists, skipping") are no output of
    // the program's.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    impl_->conn = conn;
    if (auto error = impl_->Run("SET statement_timeout = " + std::to_string(kStatementTimeoutMs))) {
        Close();
        return "cannot use the plant database: " + *error;
    }
    return std::nullopt;
}

std::optional<std::string> Database::Send(const std::vector<store::Row>& rows) {
    if (rows.empty()) return std::nullopt;
    std::string sql = std::string("INSERT INTO rombexzoz.records (") + kColumns + ") VALUES ";
    std::vector<std::string> params;
    std::vector<bool> nulls;
    params.reserve(rows.size() * kColumnCount);
    nulls.reserve(rows.size() * kColumnCount);
    for (size_t i = 0; i < rows.size(); ++i) {
        const store::Row& r = rows[i];
        sql += i ? ",(" : "(";
        for (int c = 0; c < kColumnCount; ++c)
            sql += (c ? ",$" : "$") + std::to_string(i * kColumnCount + static_cast<size_t>(c) + 1);
        sql += ")";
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
                                                  r.Job};
        for (int c = 0; c < kColumnCount; ++c) {
            params.push_back(fields[c]);
            nulls.push_back(c == 11 && !r.Serial);
        }
    }
    // A record the plant holds already (its UUID, the table's only unique
    // key) is skipped. Without a conflict target: naming one (uuid) would
    // need the SELECT privilege on it, and a station may only insert.
    sql += " ON CONFLICT DO NOTHING";
    return impl_->Run(sql, params, nulls);
}

std::optional<std::string> Database::Query(const store::RecordsFilter& filter, std::vector<store::Row>& rows) {
    rows.clear();
    if (!impl_->conn) return std::string("not connected to the plant database");
    const Where where = WhereOf(filter);
    const std::string sql =
        std::string("SELECT ") + kColumns + " FROM rombexzoz.records" + where.Sql + " ORDER BY time, uuid";
    std::vector<const char*> values;
    for (const std::string& p : where.Params) values.push_back(p.c_str());
    Result result(PQexecParams(impl_->conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0));
    if (!result.Ok()) return impl_->Failure(result.r);
    if (PQnfields(result.r) != kColumnCount) return std::string("the plant database answered other columns");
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
        if (!PQgetisnull(result.r, i, 11)) r.Serial = Number(result.r, i, 11);
        r.Result = text(12);
        r.ResultCode = static_cast<int>(Number(result.r, i, 13));
        r.Message = text(14);
        r.DurationMs = Number(result.r, i, 15);
        r.Station = text(16);
        r.Operator = text(17);
        r.WorkOrder = text(18);
        r.Job = text(19);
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
    for (;;) {
        if (auto error = impl_->Run("BEGIN")) return error;
        if (auto error = impl_->Run("SELECT pg_advisory_xact_lock(2002260026);"
                                    "CREATE SCHEMA IF NOT EXISTS rombexzoz;"
                                    "CREATE TABLE IF NOT EXISTS rombexzoz.schema_version (version integer NOT NULL)"))
            return rollback(*error);
        Result version(PQexec(impl_->conn, "SELECT coalesce(max(version), 0) FROM rombexzoz.schema_version"));
        if (!version.Ok() || PQntuples(version.r) != 1) return rollback(impl_->Failure(version.r));
        const int64_t stored = Number(version.r, 0, 0);
        if (stored > kPlantSchemaVersion)
            return rollback("the plant database has schema version " + std::to_string(stored) +
                            ", newer than this program's " + std::to_string(kPlantSchemaVersion));
        if (stored == kPlantSchemaVersion) {
            if (auto error = impl_->Run("COMMIT")) return error;
            if (notes.empty()) notes.push_back("plant schema at version " + std::to_string(stored));
            break;
        }
        const std::string step = SchemaSteps()[static_cast<size_t>(stored)] +
                                 ";DELETE FROM rombexzoz.schema_version;INSERT INTO rombexzoz.schema_version VALUES (" +
                                 std::to_string(stored + 1) + ")";
        if (auto error = impl_->Run(step)) return rollback(*error);
        if (auto error = impl_->Run("COMMIT")) return error;
        notes.push_back("plant schema brought to version " + std::to_string(stored + 1));
    }
    Result may(PQexec(impl_->conn, "SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = current_user"));
    if (!may.Ok()) return impl_->Failure(may.r);
    if (PQntuples(may.r) != 1 || std::strcmp(PQgetvalue(may.r, 0, 0), "t") != 0) {
        notes.push_back(
            "roles not created: this user may not create roles (plant init --print-sql gives a DBA the SQL)");
        return std::nullopt;
    }
    if (auto error = impl_->Run("BEGIN")) return error;
    if (auto error = impl_->Run(RolesSql())) return rollback(*error);
    if (auto error = impl_->Run("COMMIT")) return error;
    notes.push_back("roles rombexzoz_station (insert only) and rombexzoz_report (read only) ready");
    return std::nullopt;
}

std::optional<std::string> Database::Exec(const std::string& sql) {
    if (!impl_->conn) return std::string("not connected to the plant database");
    Result result(PQexec(impl_->conn, sql.c_str()));
    if (!result.Ok()) return impl_->Failure(result.r);
    return std::nullopt;
}

}  // namespace plant

namespace plant {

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
    return Number(result.r, 0, 0);
}

}  // namespace plant
