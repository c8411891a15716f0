#pragma once
// What the SQLite forms of the store's files share: the records' columns,
// a row read from a statement, and small wrappers of the C interface.
#include <sqlite3.h>

#include <string>

#include "store/RecordsStore.h"

namespace store::sqlite {

// The records table's columns in Row's order.
inline constexpr const char* kColumns =
    "uuid,time,channel,port,unit,chip,operation,image,flash_crc,flash_sum,serial_text,serial,result,result_code,"
    "message,duration_ms,station,operator,work_order,job,series";

inline std::string ErrorOf(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

inline bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : ErrorOf(db);
    sqlite3_free(message);
    return false;
}

inline void BindText(sqlite3_stmt* s, int at, const std::string& text) {
    sqlite3_bind_text(s, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

inline std::string ColumnText(sqlite3_stmt* s, int at) {
    const auto* text = sqlite3_column_text(s, at);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(s, at)))
                : std::string();
}

// The row of a statement that selected kColumns.
inline Row ReadRow(sqlite3_stmt* s) {
    Row r;
    r.Uuid = ColumnText(s, 0);
    r.Time = ColumnText(s, 1);
    r.Channel = sqlite3_column_int(s, 2);
    r.Port = ColumnText(s, 3);
    r.Unit = ColumnText(s, 4);
    r.Chip = ColumnText(s, 5);
    r.Operation = ColumnText(s, 6);
    r.ImageFile = ColumnText(s, 7);
    r.FlashCrc = sqlite3_column_int(s, 8);
    r.FlashSum = sqlite3_column_int(s, 9);
    r.SerialText = ColumnText(s, 10);
    if (sqlite3_column_type(s, 11) != SQLITE_NULL) r.Serial = sqlite3_column_int64(s, 11);
    r.Result = ColumnText(s, 12);
    r.ResultCode = sqlite3_column_int(s, 13);
    r.Message = ColumnText(s, 14);
    r.DurationMs = sqlite3_column_int64(s, 15);
    r.Station = ColumnText(s, 16);
    r.Operator = ColumnText(s, 17);
    r.WorkOrder = ColumnText(s, 18);
    r.Job = ColumnText(s, 19);
    r.Series = ColumnText(s, 20);
    return r;
}

}  // namespace store::sqlite
