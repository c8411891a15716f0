/*
 * Builds the per-chip CSV record lines, reads them back and appends them to the day's files.
 * RecordLine guards each text column with GuardedText, quotes every field with CsvField and ends
 * the line with CRLF. ParseCsv and RecordFromFields undo that, accepting rows of any of the four
 * header widths. AppendDayRecord walks the day's numbered files, creating a missing one holding
 * the header alone and skipping any that begins with another header, then writes the line in one
 * append followed by a sync.
 */
#include "app/ChipRecords.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "kit/AtomicFile.h"
#include "kit/IntText.h"
#include "kit/System.h"
#include "kit/UniqueFile.h"
#include "protocol/OperationState.h"

namespace app {

// Each older header is a prefix of the next (14, 18, 19, then 20 columns), so a row's field count
// alone tells RecordFromFields which trailing columns it holds.
const char* const kFirstRecordHeader =
    "time,channel,port,unit,chip,operation,image,flash_crc,flash_sum,serial,result,result_code,message,duration_ms";
const char* const kTraceRecordHeader =
    "time,channel,port,unit,chip,operation,image,flash_crc,flash_sum,serial,result,result_code,message,duration_ms,"
    "station,operator,work_order,job";
const char* const kUuidRecordHeader =
    "time,channel,port,unit,chip,operation,image,flash_crc,flash_sum,serial,result,result_code,message,duration_ms,"
    "station,operator,work_order,job,uuid";
const char* const kRecordHeader =
    "time,channel,port,unit,chip,operation,image,flash_crc,flash_sum,serial,result,result_code,message,duration_ms,"
    "station,operator,work_order,job,uuid,series";

namespace {

std::string Hex4(uint16_t value) {
    char text[8];
    // Always "0x" and four upper-case hex digits, e.g. 4660 gives "0x1234"; the 8-byte buffer
    // holds those six characters and the terminator.
    std::snprintf(text, sizeof text, "0x%04X", unsigned{value});
    return text;
}

std::optional<uint16_t> Word(const std::string& text) {
    const auto value = kit::TryStrToInt(text);
    // Text that is no integer, or any value outside 0..65535 such as "-1" or "65536", gives
    // nothing, which makes the whole row no record.
    if (!value || *value < 0 || *value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(*value);
}

}  // namespace

std::string CsvField(std::string_view text) {
    // For example, the text say "hi" holds a quote, so it is written as "say ""hi""" with each
    // inner quote doubled and the whole wrapped in quotes.
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string field = "\"";
    for (char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

std::string GuardedText(std::string_view text) {
    // Only a first character found in kFormulaStarts earns the prefix: "=SUM(A1)" becomes
    // "'=SUM(A1)", and "'x" becomes "''x", so that removing one quote on reading gives "'x" back.
    if (text.empty() || std::string_view(kFormulaStarts).find(text.front()) == std::string_view::npos)
        return std::string(text);
    return "'" + std::string(text);
}

std::string UnguardedText(std::string_view text) {
    // Exactly one leading quote goes, matching the one GuardedText adds; the serial, uuid and time
    // columns are never passed through here.
    if (!text.empty() && text.front() == '\'') text.remove_prefix(1);
    return std::string(text);
}

std::string RecordLine(const ChipRecord& r) {
    // The order must match kRecordHeader. Time, Serial and Uuid are our own fixed forms and are
    // written without the formula guard.
    const std::string fields[kRecordFieldCount] = {r.Time,
                                                   std::to_string(r.Channel),
                                                   GuardedText(r.Port),
                                                   GuardedText(r.Unit),
                                                   GuardedText(r.Chip),
                                                   GuardedText(r.Operation),
                                                   GuardedText(r.ImageFile),
                                                   Hex4(r.FlashCrc),
                                                   Hex4(r.FlashSum),
                                                   r.Serial,
                                                   r.Good ? "OK" : "NG",
                                                   std::to_string(r.ResultCode),
                                                   GuardedText(r.Message),
                                                   std::to_string(r.DurationMs),
                                                   GuardedText(r.Station),
                                                   GuardedText(r.Operator),
                                                   GuardedText(r.WorkOrder),
                                                   GuardedText(r.Job),
                                                   r.Uuid,
                                                   GuardedText(r.Series)};
    std::string line;
    for (size_t i = 0; i < kRecordFieldCount; ++i) {
        if (i) line += ',';
        line += CsvField(fields[i]);
    }
    return line + "\r\n";
}

std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    // A line with no comma, no quote and no text makes no row, so blank lines are dropped. A line
    // holding only "" sets any and gives a row of one empty field.
    auto endRow = [&] {
        if (any || !field.empty() || !row.empty()) {
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
        }
        row.clear();
        field.clear();
        any = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = any = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            any = true;
        } else if (c == '\n') {
            endRow();
        } else if (c != '\r') {
            field += c;
        }
    }
    // Emits a last row that has no line end; text ending in a line end adds no empty row, since
    // that row was already reset.
    endRow();
    return rows;
}

std::optional<ChipRecord> RecordFromFields(const std::vector<std::string>& f) {
    // The header row passes this width check but then fails, because its channel field is no
    // number.
    if (f.size() != kRecordFieldCount && f.size() != kUuidRecordFieldCount && f.size() != kTraceRecordFieldCount &&
        f.size() != kFirstRecordFieldCount)
        return std::nullopt;
    ChipRecord r;
    const auto channel = kit::TryStrToInt(f[1]);
    const auto crc = Word(f[7]);
    const auto sum = Word(f[8]);
    const auto code = kit::TryStrToInt(f[11]);
    const auto duration = kit::TryStrToInt64(f[13]);
    // The channel must lie in 1..kChannelCount, and every numeric column must parse, or the row is
    // skipped.
    if (!channel || *channel < 1 || *channel > protocol::kChannelCount || !crc || !sum || !code || !duration)
        return std::nullopt;
    if (f[10] != "OK" && f[10] != "NG") return std::nullopt;
    r.Time = f[0];
    r.Channel = *channel;
    r.Port = UnguardedText(f[2]);
    r.Unit = UnguardedText(f[3]);
    r.Chip = UnguardedText(f[4]);
    r.Operation = UnguardedText(f[5]);
    r.ImageFile = UnguardedText(f[6]);
    r.FlashCrc = *crc;
    r.FlashSum = *sum;
    r.Serial = f[9];
    r.Good = f[10] == "OK";
    r.ResultCode = *code;
    r.Message = UnguardedText(f[12]);
    r.DurationMs = *duration;
    if (f.size() >= kTraceRecordFieldCount) {
        r.Station = UnguardedText(f[14]);
        r.Operator = UnguardedText(f[15]);
        r.WorkOrder = UnguardedText(f[16]);
        r.Job = UnguardedText(f[17]);
    }
    if (f.size() >= kUuidRecordFieldCount) r.Uuid = f[18];
    if (f.size() >= kRecordFieldCount) r.Series = UnguardedText(f[19]);
    return r;
}

std::string RecordsFileName(std::string_view isoTime, unsigned part) {
    // The first ten characters of the time are its YYYY-MM-DD date; kit::NumberedName adds the
    // part suffix.
    return kit::NumberedName("records-" + std::string(isoTime.substr(0, 10)) + ".csv", part);
}

std::vector<std::string> DayRecordsFiles(const std::string& folder, std::string_view isoTime) {
    std::vector<std::string> paths;
    // Every part up to kMaxDayRecordFiles is checked without stopping at a gap, so a missing part
    // does not hide a later one; a path that cannot be examined counts as absent.
    for (unsigned part = 0; part < kMaxDayRecordFiles; ++part) {
        std::string path = folder + RecordsFileName(isoTime, part);
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) paths.push_back(std::move(path));
    }
    return paths;
}

namespace {

const std::string& HeaderLine() {
    // Built once. It includes the CRLF, so a header differing only in its line end also counts as
    // another header.
    static const std::string line = std::string(kRecordHeader) + "\r\n";
    return line;
}

// Whether the file begins with the current header line.
bool HoldsCurrentHeader(const std::string& path) {
    // A FIFO or a device under a day file's name is no records file: it
    // must not hold the writer up.
    const int fd = kit::OpenRegularForReading(path);
    if (fd < 0) return false;
    const std::string& header = HeaderLine();
    std::string start(header.size(), '\0');
    size_t got = 0;
    while (got < start.size()) {
        // Reads in a loop because read may return fewer bytes than asked; it stops at end of file
        // or on an error.
        const auto n = ::read(fd, start.data() + got, static_cast<unsigned>(start.size() - got));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file shorter than the header, or differing in any byte of it, is not the current format.
    return got == header.size() && start == header;
}

// Opens the file for appending, first creating it with the header alone
// when it is missing; -1 with errno set when it cannot.
int OpenDayFile(const std::string& path, std::optional<std::string>& error) {
    int fd = kit::OpenExistingForAppending(path);
    // Only a missing file (ENOENT) leads to creation; any other failure to open returns -1 with
    // errno left for the caller.
    if (fd >= 0 || errno != ENOENT) return fd;
    // A new day's file appears with its header in one step: whichever
    // process links it in first wins, the others find it there.
    const std::string& header = HeaderLine();
    const auto created = kit::CreateFileAtomically(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(header.data()), header.size()),
        [&path](unsigned n) { return n == 0 ? path : std::string(); });
    if (created.error) {
        error = created.error;
        return -1;
    }
    return kit::OpenExistingForAppending(path);
}

std::optional<std::string> WriteLine(int fd, const std::string& line) {
    // One write: with O_APPEND the line lands whole at the end, after
    // whatever another writer appended.
    const auto written = ::write(fd, line.data(), static_cast<unsigned>(line.size()));
    std::optional<std::string> error;
    if (written < 0)
        error = std::strerror(errno);
    else if (static_cast<size_t>(written) != line.size())
        error = "short write";
    else if (kit::SyncFile(fd) != 0)
        error = std::strerror(errno);
    // The descriptor is closed in every case, so the caller must not close it. A close error is
    // reported only when nothing failed before.
    if (::close(fd) != 0 && !error) error = std::strerror(errno);
    return error;
}

}  // namespace

AppendedRecord AppendDayRecord(const std::string& folder, std::string_view isoTime, const std::string& line) {
    AppendedRecord out;
    for (unsigned part = 0; part < kMaxDayRecordFiles; ++part) {
        out.path = folder + RecordsFileName(isoTime, part);
        const int fd = OpenDayFile(out.path, out.error);
        // Any part that cannot be opened or created ends the search at once, rather than the line
        // moving on to the next part.
        if (out.error) return out;
        if (fd < 0) {
            out.error = std::strerror(errno);
            return out;
        }
        // A file begun with other columns stays as it is: the next part.
        if (!HoldsCurrentHeader(out.path)) {
            ::close(fd);
            continue;
        }
        out.error = WriteLine(fd, line);
        return out;
    }
    // All kMaxDayRecordFiles parts began with other columns, so the line is not written.
    out.error = "every one of the day's " + std::to_string(kMaxDayRecordFiles) + " files has other columns";
    return out;
}

std::string OperationName(uint8_t state, bool automatic) {
    using namespace protocol;
    const char* name = nullptr;
    switch (state) {
        case StateBlankCheck: name = "blank"; break;
        case StateErase: name = "erase"; break;
        case StateProgram: name = "program"; break;
        case StateVerify: name = "verify"; break;
        case StateWriteOption: name = "protect"; break;
        // Any other state gives empty text, whether or not automatic is set.
        default: return {};
    }
    // In automatic mode each of these five steps is recorded as "auto" rather than by its own
    // name.
    return automatic ? "auto" : name;
}

}  // namespace app
