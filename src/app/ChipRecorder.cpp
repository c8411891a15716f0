#include "app/ChipRecorder.h"

namespace app {

void ChipRecorder::Started(protocol::ChannelNumber channel, int64_t nowMs, std::string serial) {
    starts_[channel.Index()] = {nowMs, std::move(serial), true};
}

ChipRecorder::Start ChipRecorder::TakeStart(protocol::ChannelNumber channel) {
    Start start = std::move(starts_[channel.Index()]);
    starts_[channel.Index()] = {};
    return start;
}

void ChipRecorder::Write(const ChipRecord& record, const ReportFailure& report) {
    session_.Add(record);
    const AppendedRecord appended = AppendDayRecord(folder_, record.Time, RecordLine(record));
    if (const auto& error = appended.error) {
        if (!failing_ && report) report("Cannot write chip record \"" + appended.path + "\": " + *error);
        failing_ = true;
    } else {
        failing_ = false;
    }
    if (Changed) Changed();
}

}  // namespace app
