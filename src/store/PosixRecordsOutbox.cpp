// The outbox on systems with SQLite: a connection of its own to the store
// file, so that a forwarder's claims never wait behind a record's write
// for longer than that write.
#include "store/PosixSqlite.h"
#include "store/RecordsOutbox.h"

namespace store {

namespace {

using sqlite::BindText;
using sqlite::ErrorOf;
using sqlite::Exec;

// A prepared statement, finalized when it goes.
class Statement {
public:
    // A failed prepare leaves s_ null, which the bool operator reports, and finalizing null is a
    // no-op. With copying deleted, each statement is finalized once.
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) s_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

private:
    sqlite3_stmt* s_ = nullptr;
};

}  // namespace

// A null db means closed; every public method checks this first.
struct RecordsOutbox::Impl {
    sqlite3* db = nullptr;
};

RecordsOutbox::RecordsOutbox() : impl_(std::make_unique<Impl>()) {}
RecordsOutbox::~RecordsOutbox() { Close(); }

bool RecordsOutbox::IsOpen() const { return impl_->db != nullptr; }

// Calling this again is a no-op, because sqlite3_close on null does nothing.
void RecordsOutbox::Close() {
    sqlite3_close(impl_->db);
    impl_->db = nullptr;
}

// Opened without SQLITE_OPEN_CREATE, so the store file must already exist. On failure, the message
// is read before the handle sqlite3_open_v2 may still have allocated is closed.
std::optional<std::string> RecordsOutbox::Open(const std::string& storePath) {
    Close();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(storePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string error = "cannot open \"" + storePath + "\": " + ErrorOf(db);
        sqlite3_close(db);
        return error;
    }
    // Waits up to 5 s for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db, 5000);
    std::string error;
    if (!Exec(db, "PRAGMA synchronous=FULL", error)) {
        sqlite3_close(db);
        return "cannot use \"" + storePath + "\": " + error;
    }
    impl_->db = db;
    return std::nullopt;
}

// Counts every outbox row, claimed or not.
std::optional<int64_t> RecordsOutbox::Waiting(std::string* error) {
    if (!impl_->db) {
        if (error) *error = "the outbox is not open";
        return std::nullopt;
    }
    Statement count(impl_->db, "SELECT count(*) FROM outbox");
    if (!count || sqlite3_step(count.get()) != SQLITE_ROW) {
        if (error) *error = ErrorOf(impl_->db);
        return std::nullopt;
    }
    return sqlite3_column_int64(count.get(), 0);
}

// The batch is emptied first, so a failure returns it holding only the token. Up to limit rows are
// claimed in seq order: rows that are unclaimed, rows already held by this token, or rows claimed
// before nowSeconds minus kStaleClaimSeconds. Claimed counts the rows updated here. Rows holds the
// records whose uuid any outbox row claimed by this token names, ordered by records id.
std::optional<std::string> RecordsOutbox::Claim(const std::string& token, size_t limit, int64_t nowSeconds,
                                                OutboxBatch& batch) {
    batch.Token = token;
    batch.Rows.clear();
    batch.Claimed = 0;
    if (!impl_->db) return std::string("the outbox is not open");
    std::string error;
    // The claim and the read in one write transaction: no other forwarder
    // claims between them.
    if (!Exec(impl_->db, "BEGIN IMMEDIATE", error)) return error;
    Statement claim(impl_->db,
                    "UPDATE outbox SET claim = ?1, claimed_at = ?2 WHERE seq IN (SELECT seq FROM outbox"
                    " WHERE claim IS NULL OR claim = ?1 OR claimed_at < ?3 ORDER BY seq LIMIT ?4)");
    Statement read(impl_->db, std::string("SELECT ") + sqlite::kColumns +
                                  " FROM records WHERE uuid IN (SELECT uuid FROM outbox WHERE claim = ?1) ORDER BY id");
    bool ok = claim && read;
    if (ok) {
        BindText(claim.get(), 1, token);
        sqlite3_bind_int64(claim.get(), 2, nowSeconds);
        sqlite3_bind_int64(claim.get(), 3, nowSeconds - kStaleClaimSeconds);
        sqlite3_bind_int64(claim.get(), 4, static_cast<sqlite3_int64>(limit));
        ok = sqlite3_step(claim.get()) == SQLITE_DONE;
        // sqlite3_changes counts the rows changed by the UPDATE just stepped.
        if (ok) batch.Claimed = static_cast<size_t>(sqlite3_changes(impl_->db));
    }
    if (ok) {
        BindText(read.get(), 1, token);
        int rc;
        while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) batch.Rows.push_back(sqlite::ReadRow(read.get()));
        ok = rc == SQLITE_DONE;
    }
    // The error is taken before ROLLBACK can replace the connection's message.
    if (!ok) error = ErrorOf(impl_->db);
    // If COMMIT fails, Exec writes its error and the rollback below still runs.
    if (ok && Exec(impl_->db, "COMMIT", error)) return std::nullopt;
    std::string ignored;
    Exec(impl_->db, "ROLLBACK", ignored);
    batch.Rows.clear();
    batch.Claimed = 0;
    return error;
}

// Deletes every outbox row still carrying this token. If another forwarder took over a stale
// claim, those rows carry its token and stay.
std::optional<std::string> RecordsOutbox::Done(const OutboxBatch& batch) {
    if (!impl_->db) return std::string("the outbox is not open");
    Statement remove(impl_->db, "DELETE FROM outbox WHERE claim = ?1");
    if (!remove) return ErrorOf(impl_->db);
    BindText(remove.get(), 1, batch.Token);
    if (sqlite3_step(remove.get()) != SQLITE_DONE) return ErrorOf(impl_->db);
    return std::nullopt;
}

// Clears the claim on this token's rows, so the next Claim by any forwarder can take them again in
// seq order.
std::optional<std::string> RecordsOutbox::Release(const OutboxBatch& batch) {
    if (!impl_->db) return std::string("the outbox is not open");
    Statement release(impl_->db, "UPDATE outbox SET claim = NULL, claimed_at = NULL WHERE claim = ?1");
    if (!release) return ErrorOf(impl_->db);
    BindText(release.get(), 1, batch.Token);
    if (sqlite3_step(release.get()) != SQLITE_DONE) return ErrorOf(impl_->db);
    return std::nullopt;
}

}  // namespace store
