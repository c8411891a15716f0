#pragma once
// Per-chip records: one CSV line (RFC 4180, UTF-8) for every chip whose
// operation ends, appended to Log/records-YYYY-MM-DD.csv in the program
// folder. The file is only ever appended to, one whole line per write and
// flushed to disk, so a crash costs at most the line being written.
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
    std::string Serial;     // serial number written, empty when none
    bool Good = false;      // OK / NG
    int ResultCode = 0;
    std::string Message;
    int64_t DurationMs = 0;
};

// The header line, without its line end.
extern const char* const kRecordHeader;
inline constexpr size_t kRecordFieldCount = 14;

// One field as RFC 4180 writes it: quoted when it holds a comma, a quote,
// a line break or leading or trailing spaces, with quotes doubled.
std::string CsvField(std::string_view text);
// The record's line, ending in CRLF.
std::string RecordLine(const ChipRecord& record);

// Splits CSV text into rows of fields (quoted fields may hold line breaks;
// CRLF and LF both end a row). Blank lines give no row.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text);
// The record of a row; nothing for a row that is no record (the header, a
// wrong field count, a channel outside 1..4, a number that is no number).
std::optional<ChipRecord> RecordFromFields(const std::vector<std::string>& fields);

// "records-YYYY-MM-DD.csv" for an ISO 8601 time.
std::string RecordsFileName(std::string_view isoTime);

// Appends the line to the file, with the header first when the file is new
// or empty; one write call, then fsync. The error text on failure.
std::optional<std::string> AppendRecordLine(const std::string& path, const std::string& line);

// The operation name a record carries for the step an operation ended in;
// empty for steps that are no chip operation (download, reads, upgrade).
std::string OperationName(uint8_t state, bool automatic);

}  // namespace app
