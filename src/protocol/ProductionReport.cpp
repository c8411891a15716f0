#include "protocol/ProductionReport.h"

#include <algorithm>
#include <cstdio>

#include "kit/UniqueFile.h"

namespace protocol {

namespace {

constexpr size_t kReportHeaderSize = 8;
constexpr size_t kStepAt = 1, kResultAt = 2, kPositionAt = 3, kSizeAt = 5;
// Gauge settings of the steps that report no position.
constexpr int kStartProgress = 5;
constexpr int kHalfWay = 50;
constexpr int kFullScale = 100;
constexpr int kPositionLead = 2;  // a positioned step shows position + 2

uint16_t Word(std::span<const uint8_t> packet, size_t at) {
    return static_cast<uint16_t>(packet[at] | (packet[at + 1] << 8));
}

bool HeaderAddsUp(std::span<const uint8_t> packet) {
    uint8_t sum = 0;
    for (size_t i = 0; i < kReportHeaderSize; ++i) sum = static_cast<uint8_t>(sum + packet[i]);
    return sum == 0;
}

std::string Prefix(ChannelNumber channel) { return "Channel " + std::to_string(channel.Value()) + " : "; }


void FinalReport(ReportContext& context, Channel& channel, uint8_t result) {
    ProductionCounters& counters = context.Counters;
    const size_t index = channel.Number.Index();
    if (result == kReportSuccess) {
        ++counters.GoodCount[index];
        ++counters.TotalGood;
    } else {
        ++counters.FailCount[index];
        ++counters.TotalFail;
        channel.Gauge.setForeColour(kit::kRed);
    }
    char counts[64];
    std::snprintf(counts, sizeof counts, "OK=%u, NG=%u.", counters.GoodCount[index], counters.FailCount[index]);
    context.Log.LogLine(Prefix(channel.Number) + counts);
    WriteProductionLog(context);
    channel.Gauge.setProgress(channel.Gauge.maxValue());
    context.Log.LogLine(Prefix(channel.Number) + "Progrmming Completed : " + FinalResultText(channel.Number, result));
    if (context.ChipReported) context.ChipReported(channel, kReportFinal, result);
}

void SetGauge(kit::Gauge& gauge, int progress, int maximum) {
    gauge.setMaxValue(maximum);
    gauge.setProgress(progress);
}

}  // namespace

std::string FinalResultText(ChannelNumber channel, uint8_t result) {
    if (result == kReportSuccess) return channel.Value() == 1 ? "Successed !" : "Successed!";
    if (result == kReportNotReadProtected) return "Error：芯片未设定读保护！";
    char text[32];
    std::snprintf(text, sizeof text, "Failed : Error=0x%02X!", unsigned{result});
    return text;
}

std::string ReportStepText(ChannelNumber channel, uint8_t step) {
    const char* text = nullptr;
    switch (step) {
        case kReportStart:
            text = channel.Value() == 1 ? "Initial Programming Interface ...." : "Start Auto-Programming....";
            break;
        case kReportBlankCheck: text = "Chip Blank Checking...."; break;
        case kReportErase: text = "Do Chip Erasing...."; break;
        case kReportFlashProgram: text = "Do Main Flash Programming...."; break;
        case kReportDataProgram: text = "Do EEP Data Programming...."; break;
        case kReportFlashVerify: text = "Do Main Flash Verification...."; break;
        case kReportDataVerify: text = "Do EEP Data Verification...."; break;
        case kReportOptionProgram: text = "Do Chip Option Byte Programming...."; break;
        default: return {};
    }
    return Prefix(channel) + text;
}

namespace {

void HandleFrame(ReportContext& context, Channel& channel, const ReportFrame& frame) {
    const uint8_t step = frame.Step;
    const uint16_t position = frame.Position;
    kit::Gauge& gauge = channel.Gauge;

    switch (step) {
        case kReportStart:
            SetGauge(gauge, kStartProgress, kFullScale);
            gauge.setForeColour(kit::kBlue);
            if (context.ChipReported) context.ChipReported(channel, step, frame.Result);
            break;
        case kReportBlankCheck:
        case kReportErase:
        case kReportFlashVerify:
        case kReportDataVerify:
        case kReportOptionProgram: SetGauge(gauge, kHalfWay, kFullScale); break;
        case kReportFlashProgram:
        case kReportDataProgram:
            SetGauge(gauge, position + kPositionLead, frame.Size);
            // A step's later reports only move the gauge.
            if (position != 0) return;
            break;
        case kReportFinal: FinalReport(context, channel, frame.Result); return;
        default: break;  // an unlisted step logs an empty message
    }
    context.Log.LogLine(ReportStepText(channel.Number, step));
}

}  // namespace

void HandleReport(ReportContext& context, Channel& channel, std::span<const uint8_t> packet) {
    if (packet.size() < kReportHeaderSize || !HeaderAddsUp(packet)) return;
    const ReportFrame frame{packet[kStepAt], packet[kResultAt], Word(packet, kPositionAt), Word(packet, kSizeAt)};
    HandleFrame(context, channel, frame);
    if (context.Counters.OnReport) context.Counters.OnReport(channel.Number, frame);
}

void HandleReport(ReportContext& context, Channel& channel) {
    const size_t length = std::min<size_t>(channel.Link.ReplyLength, kPacketBufferSize);
    HandleReport(context, channel, std::span<const uint8_t>(channel.Link.PacketBuffer.get(), length));
}

std::string ProductionLogName(const kit::Clock& clock) {
    std::string stamp = clock.ShortDateText() + "_" + clock.LongTimeText();
    for (char& c : stamp)
        if (c == '-' || c == ':' || c == '/') c = '_';
    return "DIVa_" + stamp + ".log";
}

void WriteProductionLog(ReportContext& context) {
    ProductionCounters& counters = context.Counters;
    ++counters.ReportCount;
    char totals[80];
    std::snprintf(totals, sizeof totals, "Total OK Number is : %u, NG is %u", counters.TotalGood, counters.TotalFail);
    context.Log.InfoMemo.append(totals);
    if (counters.ReportCount < kReportsPerProductionLog) return;
    counters.ReportCount = 0;

    const std::string path = context.ProgramFolder + ProductionLogName(context.Log.Clock);
    std::string text;
    context.Log.InfoMemo.forEachLine([&text](const std::string& line) { text += line + '\n'; });
    if (const auto error = kit::WriteUniqueFile(path, text).error) {
        const std::string message = "Cannot write production log \"" + path + "\": " + *error;
        context.Log.LogLine(message);
        context.Log.Ui.showError(message);
    }
}

}  // namespace protocol
