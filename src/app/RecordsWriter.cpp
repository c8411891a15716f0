/*
 * Writes each chip record to the day's CSV file and, where the build has one, the records
 * database, keeping every record not yet in both in an in-order deque. Write and Retry both run
 * WriteWaiting, which tries the front record and stops at the first failure. failing_ marks a
 * failure spell, so the failure is reported once per spell. writtenAfterWaiting_ counts the
 * records of the spell written since. SpillOldest moves the oldest records beyond a limit to the
 * emergency day file.
 */
#include "app/RecordsWriter.h"

#include <filesystem>

#include "kit/FolderPath.h"
#include "kit/IntText.h"
#include "kit/Uuid.h"

namespace app {

store::Row StoreRow(const ChipRecord& r) {
    store::Row row;
    row.Uuid = r.Uuid;
    row.Time = r.Time;
    row.Channel = r.Channel;
    row.Port = r.Port;
    row.Unit = r.Unit;
    row.Chip = r.Chip;
    row.Operation = r.Operation;
    row.ImageFile = r.ImageFile;
    row.FlashCrc = r.FlashCrc;
    row.FlashSum = r.FlashSum;
    row.SerialText = r.Serial;
    // A unit's record keeps its serial only as text; the numeric Serial is left unset.
    if (!r.Serial.empty() && r.Operation != "unit") row.Serial = kit::TryStrToInt64(r.Serial);
    row.Result = r.Good ? "OK" : "NG";
    row.ResultCode = r.ResultCode;
    row.Message = r.Message;
    row.DurationMs = r.DurationMs;
    row.Station = r.Station;
    row.Operator = r.Operator;
    row.WorkOrder = r.WorkOrder;
    row.Job = r.Job;
    row.Series = r.Series;
    return row;
}

std::string RecordsWriter::DefaultEmergencyPrefix() {
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    // When the temporary folder cannot be found, the prefix is built on an empty folder text.
    return kit::WithTrailingSeparator(error ? std::string() : temp.string()) + "rombex-unwritten-";
}

std::vector<std::string> RecordsWriter::WriteOne(Pending& p, std::vector<std::string>& notes) {
    std::vector<std::string> errors;
    // A record still without a UUID gets another try on each turn; the database step below refuses
    // it meanwhile.
    if (p.record.Uuid.empty()) p.record.Uuid = kit::NewUuid().value_or(std::string());
    const std::optional<std::string> fault = faultHook ? faultHook() : std::nullopt;
    // CSV and database are tracked apart, so a retry appends no second CSV line for a record the
    // file already holds.
    if (!p.inCsv) {
        const AppendedRecord appended = fault ? AppendedRecord{p.folder + RecordsFileName(p.record.Time), fault}
                                              : AppendDayRecord(p.folder, p.record.Time, RecordLine(p.record));
        if (appended.error)
            errors.push_back("Cannot write chip record \"" + appended.path + "\": " + *appended.error);
        else
            p.inCsv = true;
    }
    if (!p.inDatabase && store::RecordsStore::Available()) {
        std::optional<std::string> error = fault;
        if (!error && p.record.Uuid.empty()) error = "the system gives no random bytes for the record's UUID";
        // The store is opened lazily, and again whenever the record's folder differs from the one
        // open.
        if (!error && (!database.IsOpen() || databaseFolder != p.folder)) {
            databaseFolder = p.folder;
            error = database.Open(p.folder, notes);
        }
        if (!error) error = database.Insert(StoreRow(p.record));
        // A row whose commit reached the disk although its insert reported
        // a failure is there: a retry finds its UUID taken, and must not
        // keep the record (and every one behind it) waiting for ever.
        if (error && error->find("UNIQUE constraint failed: records.uuid") != std::string::npos) error.reset();
        // A store that failed is opened afresh for the next try (the folder
        // may be writable again).
        if (error) {
            database.Close();
            errors.push_back("Cannot write chip record to the records database: " + *error);
        } else {
            p.inDatabase = true;
        }
    } else if (!store::RecordsStore::Available()) {
        p.inDatabase = true;
    }
    return errors;
}

void RecordsWriter::WriteWaiting(Said& said) {
    std::vector<std::string> errors;
    // In order: a record is not written before the ones that wait ahead
    // of it.
    while (!waiting_.empty()) {
        // Only the front record is tried; a failure ends the turn so that no later record
        // overtakes it.
        Pending& p = waiting_.front();
        errors = WriteOne(p, said.notes);
        if (!errors.empty()) {
            p.failed = true;
            break;
        }
        // Counts only records that had failed before, for the recovery note.
        if (p.failed) ++writtenAfterWaiting_;
        waiting_.pop_front();
    }
    // Reported only when no spell was already on.
    if (!errors.empty() && !failing_) {
        std::string text;
        for (const std::string& e : errors) text += (text.empty() ? "" : "; ") + e;
        said.failure = text + ". The records wait and are written as soon as they can be";
    }
    // The recovery note comes when the last waiting record of a spell is written.
    if (waiting_.empty() && failing_ && writtenAfterWaiting_)
        said.notes.push_back("Chip records can be written again: " + std::to_string(writtenAfterWaiting_) +
                             " records that waited are written");
    failing_ = !errors.empty();
    if (!failing_) writtenAfterWaiting_ = 0;
    // Runs on every turn, so the deque never holds more than maxWaiting after one.
    SpillOldest(maxWaiting, said);
    said.waiting = waiting_.size();
}

// With keep 100000 and 100002 waiting, the two oldest go to the emergency file and 100000 stay.
void RecordsWriter::SpillOldest(size_t keep, Said& said) {
    if (waiting_.size() <= keep) return;
    size_t spilled = 0;
    std::optional<std::string> error;
    std::string path;
    while (waiting_.size() > keep) {
        const Pending& p = waiting_.front();
        // The emergency prefix stands in the folder's place, so the file is named prefix + the
        // record's day file name.
        const AppendedRecord appended = AppendDayRecord(emergencyPrefix, p.record.Time, RecordLine(p.record));
        path = appended.path;
        if (appended.error) {
            error = appended.error;
            // On the first failure the rest stay in memory; the note reports how many.
            break;
        }
        waiting_.pop_front();
        ++spilled;
    }
    if (spilled)
        said.notes.push_back(std::to_string(spilled) + " chip records that could not be written went to \"" + path +
                             "\" (take them in with `rombexzoz-cli records import --file`)");
    if (error)
        said.notes.push_back("Cannot write chip records to \"" + path + "\": " + *error + "; " +
                             std::to_string(waiting_.size()) + " records still wait in memory");
}

RecordsWriter::Said RecordsWriter::Write(const std::string& folder, ChipRecord record) {
    Said said;
    // Given here (unless the UI thread gave it, for the serial ledger) and
    // kept through every try (WriteOne tries again while the system gives
    // no random bytes).
    if (record.Uuid.empty()) record.Uuid = kit::NewUuid().value_or(std::string());
    // Queued behind a failure, it waits too.
    waiting_.push_back({folder, std::move(record), false, false, failing_});
    WriteWaiting(said);
    return said;
}

RecordsWriter::Said RecordsWriter::Retry() {
    Said said;
    WriteWaiting(said);
    return said;
}

RecordsWriter::Said RecordsWriter::Close() {
    Said said;
    WriteWaiting(said);
    // A keep of zero sends everything still waiting to the emergency file.
    SpillOldest(0, said);
    // Anything left is what the emergency file could not take either.
    said.waiting = waiting_.size();
    return said;
}

}  // namespace app
