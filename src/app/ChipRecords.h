#pragma once
// Per-chip records: one CSV line (RFC 4180, UTF-8) for every chip whose
// operation ends, appended to Log/records-YYYY-MM-DD.csv in the program
// folder. The file is only ever appended to, one whole line per write and
// flushed to disk, so a crash costs at most the line being written.
#include <array>
#include <cstdint>
#include <functional>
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

// Keeps what a record needs from an operation's start, writes the records
// and reports a failure once per failure spell.
class ChipRecorder {
public:
    struct Start {
        int64_t StartedMs = 0;
        std::string Serial;
        bool Known = false;
    };
    // Where the failure is reported (the log line and the error box).
    using ReportFailure = std::function<void(const std::string& message)>;

    // logFolder: the records' folder with a trailing separator.
    void SetFolder(std::string logFolder) { folder_ = std::move(logFolder); }
    const std::string& Folder() const { return folder_; }

    void Started(protocol::ChannelNumber channel, int64_t nowMs, std::string serial);
    // The start of the channel's operation, taken and forgotten.
    Start TakeStart(protocol::ChannelNumber channel);

    // Writes the record; a failure is reported through report the first
    // time, and again only after a record has been written since.
    void Write(const ChipRecord& record, const ReportFailure& report);

    // Every record written or attempted since start-up, in order.
    const std::vector<ChipRecord>& Session() const { return session_; }
    // Called after each record (the statistics window refreshes).
    std::function<void()> Changed;

private:
    std::string folder_;
    std::array<Start, protocol::kChannelCount> starts_{};
    bool failing_ = false;
    std::vector<ChipRecord> session_;
};

}  // namespace app
