// Where the engine's operation ends and the units' final reports become
// per-chip records: what the window knows of the chip, its image and unit.
// A chip the unit programmed by itself is recorded with the job the unit
// holds from its last download, not with what the window has loaded since.
// Every record carries the station, the operator and the work order.
#include "app/MainForm.h"
#include "app/SerialTexts.h"
#include "kit/Uuid.h"
#include "protocol/OperationState.h"
#include "protocol/ProductionReport.h"

namespace app {

namespace {

ChipRecord Common(const MainForm& form, const protocol::Channel& channel) {
    ChipRecord r;
    r.Time = form.Clock().IsoLocalTimeText();
    r.Channel = channel.Number.Value();
    r.Port = channel.PortName;
    r.Unit = channel.UnitText;
    r.Chip = form.State.ChipName;
    r.ImageFile = form.State.ImageName;
    r.FlashCrc = form.State.Image.FlashCrc;
    r.FlashSum = form.State.Image.FlashSum;
    r.Station = form.Trace.Station;
    r.Operator = form.Trace.Operator;
    r.WorkOrder = form.Trace.WorkOrder;
    r.Job = form.JobName();
    return r;
}

}  // namespace

void MainForm::RecordOperationEnd(const protocol::Channel& channel, const protocol::OperationEnd& end) {
    if (end.State == protocol::StateRamCode || end.State == protocol::StateDownload)
        DownloadEnded(channel, end.State == protocol::StateDownload && end.Code == 0 && !end.TimedOut);
    const std::string operation = OperationName(end.State, end.Automatic);
    const ChipRecorder::Start start = ChipRecords.TakeStart(channel.Number);
    if (operation.empty()) return;
    ChipRecord r = Common(*this, channel);
    r.Operation = operation;
    r.Serial = start.Serial;
    r.Good = !end.Failed;
    r.ResultCode = end.Code;
    r.Message = end.Message;
    r.DurationMs = start.Known ? env_.clock.ElapsedMs() - start.StartedMs : 0;
    if (start.Value) {
        // The ledger learns which record holds the value.
        r.Series = start.Value->Series;
        r.Uuid = kit::NewUuid().value_or(std::string());
        Serials.Used(*start.Value, r.Uuid, r.Good);
    }
    ChipRecords.Write(r, [this](const std::string& message) {
        AppendInfo(message);
        env_.ui.showError(message);
    });
}

void MainForm::RecordUnitReport(const protocol::Channel& channel, const protocol::ReportFrame& frame) {
    const uint8_t result = frame.Result;
    if (frame.Step == protocol::kReportStart) {
        ChipRecords.Started(channel.Number, env_.clock.ElapsedMs(), {});
        return;
    }
    if (frame.Step != protocol::kReportFinal) return;
    const ChipRecorder::Start start = ChipRecords.TakeStart(channel.Number);
    ChipRecord r = Common(*this, channel);
    // A report that answers the window's own command (OTP data) is about
    // what the window sent; every other one about the unit's own job.
    if (!channel.Op.ChannelBusy) {
        const std::optional<UnitJob> held = JobHeldBy(channel);
        r.Chip = held ? held->Chip : std::string();
        r.ImageFile = held ? held->ImageFile : std::string(kUnknownJobImage);
        r.FlashCrc = held ? held->FlashCrc : 0;
        r.FlashSum = held ? held->FlashSum : 0;
        r.Job = held ? held->Job : std::string();
    }
    r.Operation = "unit";
    r.Good = result == protocol::kReportSuccess;
    // A good chip of the unit's own numbering holds the number its count gives.
    if (!channel.Op.ChannelBusy && r.Good) {
        std::string error;
        if (const auto serial = UnitJobs.TakeOwnSerial(channel.PortName, channel.UnitText, error)) {
            r.Serial = SerialText(*serial, false);
            if (const std::optional<UnitJob> held = JobHeldBy(channel)) r.Series = held->Series;
        }
        if (!error.empty()) AppendInfo(error);
    }
    r.ResultCode = result;
    r.Message = protocol::FinalResultText(channel.Number, result);
    r.DurationMs = start.Known ? env_.clock.ElapsedMs() - start.StartedMs : 0;
    ChipRecords.Write(r, [this](const std::string& message) {
        AppendInfo(message);
        env_.ui.showError(message);
    });
}

}  // namespace app
