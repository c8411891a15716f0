#include "app/RecordsWriter.h"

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
    if (!r.Serial.empty() && r.Operation != "unit") row.Serial = kit::TryStrToInt64(r.Serial);
    row.Result = r.Good ? "OK" : "NG";
    row.ResultCode = r.ResultCode;
    row.Message = r.Message;
    row.DurationMs = r.DurationMs;
    row.Station = r.Station;
    row.Operator = r.Operator;
    row.WorkOrder = r.WorkOrder;
    row.Job = r.Job;
    return row;
}

RecordsWriter::Said RecordsWriter::Write(const std::string& folder, ChipRecord record) {
    Said said;
    const std::optional<std::string> uuid = kit::NewUuid();
    record.Uuid = uuid.value_or(std::string());
    std::vector<std::string> errors;

    const AppendedRecord appended = AppendDayRecord(folder, record.Time, RecordLine(record));
    if (appended.error) errors.push_back("Cannot write chip record \"" + appended.path + "\": " + *appended.error);

    if (store::RecordsStore::Available()) {
        std::optional<std::string> error;
        if (!uuid) {
            error = "the system gives no random bytes for the record's UUID";
        } else {
            if (!database.IsOpen() || databaseFolder != folder) {
                databaseFolder = folder;
                error = database.Open(folder, said.notes);
            }
            if (!error) error = database.Insert(StoreRow(record));
            // A store that failed is opened afresh for the next record (the
            // folder may be writable again).
            if (error) database.Close();
        }
        if (error) errors.push_back("Cannot write chip record to the records database: " + *error);
    }

    if (!errors.empty() && !failing) {
        std::string text;
        for (const std::string& e : errors) text += (text.empty() ? "" : "; ") + e;
        said.failure = text;
    }
    failing = !errors.empty();
    return said;
}

}  // namespace app
