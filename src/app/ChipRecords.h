#pragma once
// Per-chip records: one CSV line (RFC 4180, UTF-8) for every chip whose
// operation ends, appended to Log/records-YYYY-MM-DD.csv in the program
// folder. The file is only ever appended to, one whole line per write and
// flushed to disk, so a crash costs at most the line being written.
// Text fields are guarded against spreadsheet formulas (GuardedText).
//
// A day's file keeps the header it was created with: when an existing
// file's header is not the current one (a file written before the columns
// changed), the records go to records-YYYY-MM-DD-2.csv, then -3, ...; the
// readers take every file of the day, each by its own header.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/ChannelNumber.h"

namespace app {

struct ChipRecord {
    std::string Time;       // ISO 8601 local time with offset
    int Channel = 0;        // 1..4
    std::string Port;       // the port path
    std::string Unit;       // the unit's identification text
    std::string Chip;       // chip type
    std::string Operation;  // auto, program, verify, erase, blank, protect, unit
    std::string ImageFile;  // the image file's name
    uint16_t FlashCrc = 0;  // of the image sent
    uint16_t FlashSum = 0;
    std::string Serial;  // serial number written, empty when none
    bool Good = false;   // OK / NG
    int ResultCode = 0;
    std::string Message;
    int64_t DurationMs = 0;
    // Traceability: who made the chip where, for which order and job.
    std::string Station;    // the station's name (setting, else the host name)
    std::string Operator;   // as scanned or given, empty when none
    std::string WorkOrder;  // likewise
    std::string Job;        // the job code, else the project or file name
    // The record's random UUID, the same in the CSV file and the records
    // database (empty in files written before it).
    std::string Uuid;
    // The series the serial number came from (empty when none was written,
    // and in files written before the column).
    std::string Series;
};

// The header line, without its line end.
extern const char* const kRecordHeader;
inline constexpr size_t kRecordFieldCount = 20;
// Files written before the series column: the first 19 columns (their
// rows read with an empty series).
extern const char* const kUuidRecordHeader;
inline constexpr size_t kUuidRecordFieldCount = 19;
// Files written before the uuid column: the first 18 columns (their rows
// read with an empty uuid).
extern const char* const kTraceRecordHeader;
inline constexpr size_t kTraceRecordFieldCount = 18;
// Files written before the traceability columns: the first 14 columns
// alone (their rows read with those columns empty).
extern const char* const kFirstRecordHeader;
inline constexpr size_t kFirstRecordFieldCount = 14;

// The text columns (port, unit, chip, operation, image, message, station,
// operator, work_order, job, series) hold
// names and messages from outside: one beginning with a character that
// makes a spreadsheet take it for a formula (kFormulaStarts) is written
// with one ' before it, and every reader removes exactly one leading ',
// so that any text comes back as it was. The other columns (time, channel,
// the checksums, serial, result, result_code, duration_ms, uuid) are numbers and
// fixed forms of our own, written and read as they stand: a negative
// result code stays -1.
inline constexpr const char* kFormulaStarts = "=+-@\t\r'";
// A text column's field as written (before CSV quoting), and as read back.
std::string GuardedText(std::string_view text);
std::string UnguardedText(std::string_view text);

// One field as RFC 4180 writes it: quoted when it holds a comma, a quote,
// a line break or leading or trailing spaces, with quotes doubled.
std::string CsvField(std::string_view text);
// The record's line, ending in CRLF.
std::string RecordLine(const ChipRecord& record);

// Splits CSV text into rows of fields (quoted fields may hold line breaks;
// CRLF and LF both end a row). Blank lines give no row.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text);
// The record of a row; nothing for a row that is no record (the header, a
// field count of no header's, a channel outside 1..4, a number that is
// no number). A row of the first header's 14 fields has the later columns
// empty.
std::optional<ChipRecord> RecordFromFields(const std::vector<std::string>& fields);

// The most files one day's records are spread over.
inline constexpr unsigned kMaxDayRecordFiles = 100;
// The day's file for an ISO 8601 time (or a YYYY-MM-DD date):
// "records-YYYY-MM-DD.csv" for part 0, "records-YYYY-MM-DD-2.csv" for
// part 1, and so on.
std::string RecordsFileName(std::string_view isoTime, unsigned part = 0);
// The paths of the day's files that exist in the folder (with its trailing
// separator), in part order.
std::vector<std::string> DayRecordsFiles(const std::string& folder, std::string_view isoTime);

struct AppendedRecord {
    std::string path;                  // the file written to (or tried last)
    std::optional<std::string> error;  // why the line was not written
};
// Appends the line to the day's first file that holds the current header;
// a missing file is first created holding the header alone, in one step
// (kit::CreateFileAtomically), so that several processes starting a day's
// file at once leave one header. One write call per line (O_APPEND), then
// fsync.
AppendedRecord AppendDayRecord(const std::string& folder, std::string_view isoTime, const std::string& line);

// The operation name a record carries for the step an operation ended in;
// empty for steps that are no chip operation (download, reads, upgrade).
std::string OperationName(uint8_t state, bool automatic);

}  // namespace app
