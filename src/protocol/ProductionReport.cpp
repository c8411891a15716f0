/*
 * Turns the production reports a unit sends while it programs chips on its own into log lines,
 * gauge moves and counts. HandleReport checks that the 8-byte header adds up to zero and decodes
 * step, result, position and size into a ReportFrame. HandleFrame then moves the gauge and logs
 * the step's text, or passes a final report to FinalReport. FinalReport updates the
 * ProductionCounters that all channels share, and WriteProductionLog saves the whole information
 * log on every 500th final report. Listeners hear of each accepted report through ChipReported
 * only after all of this is done.
 */
#include "protocol/ProductionReport.h"

#include <algorithm>
#include <cstdio>

#include "kit/UniqueFile.h"

namespace protocol {

namespace {

// The size word sits at 5..6, so every field decoded lies inside the 8 header bytes that
// HeaderAddsUp checks.
constexpr size_t kReportHeaderSize = 8;
constexpr size_t kStepAt = 1, kResultAt = 2, kPositionAt = 3, kSizeAt = 5;
// Gauge settings of the steps that report no position.
constexpr int kStartProgress = 5;
// Steps without a position show a fixed half-full gauge on a 0..100 scale.
constexpr int kHalfWay = 50;
constexpr int kFullScale = 100;
constexpr int kPositionLead = 2;  // a positioned step shows position + 2

// Low byte first: bytes 0x34, 0x12 give 0x1234. The caller keeps at + 1 inside the packet.
uint16_t Word(std::span<const uint8_t> packet, size_t at) {
    return static_cast<uint16_t>(packet[at] | (packet[at + 1] << 8));
}

// The byte sum wraps at 256, so a header whose bytes total 0x100 or 0x200 passes. The caller has
// already checked that there are at least 8 bytes.
bool HeaderAddsUp(std::span<const uint8_t> packet) {
    uint8_t sum = 0;
    for (size_t i = 0; i < kReportHeaderSize; ++i) sum = static_cast<uint8_t>(sum + packet[i]);
    return sum == 0;
}

// Uses the 1-based Value(), giving "Channel 2 : " for the second channel. The counter arrays use
// Index() instead.
std::string Prefix(ChannelNumber channel) { return "Channel " + std::to_string(channel.Value()) + " : "; }

// The order matters: counts go up first, then the per-channel line is logged, then
// WriteProductionLog logs the totals and may save the log file. Only after that is the gauge
// filled and the completion line logged. Failed is set here only for a failed result; it is
// cleared by the next start report.
void FinalReport(ReportContext& context, Channel& channel, uint8_t result) {
    ProductionCounters& counters = context.Counters;
    const size_t index = channel.Number.Index();
    if (result == kReportSuccess) {
        ++counters.GoodCount[index];
        ++counters.TotalGood;
    } else {
        ++counters.FailCount[index];
        ++counters.TotalFail;
        channel.Progress.Failed = true;
    }
    char counts[64];
    std::snprintf(counts, sizeof counts, "OK=%u, NG=%u.", counters.GoodCount[index], counters.FailCount[index]);
    context.Events.LogLine(Prefix(channel.Number) + counts);
    WriteProductionLog(context);
    // The gauge is filled to its maximum whatever the result was.
    channel.Progress.Position = channel.Progress.Maximum;
    context.Events.ProgressChanged(channel);
    context.Events.LogLine(Prefix(channel.Number) +
                           "Progrmming Completed : " + FinalResultText(channel.Number, result));
}

// A report's own scale: the position may lie past the maximum.
void SetGauge(ReportContext& context, Channel& channel, int progress, int maximum) {
    channel.Progress.Maximum = maximum;
    channel.Progress.Position = progress;
    context.Events.ProgressChanged(channel);
}

}  // namespace

// Channel 1's success text has a space that the others lack. Any code other than the two named
// ones is shown in hex, for example 0x0B gives "Failed : Error=0x0B!".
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
            // Only channel 1 has its own start text.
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

// A positioned step maps position and size onto the gauge. Position 0 of size 64 shows 2 of 64 and
// logs the step line; position 10 shows 12 of 64 and logs nothing. A final report logs through
// FinalReport and returns before the step line.
void HandleFrame(ReportContext& context, Channel& channel, const ReportFrame& frame) {
    const uint8_t step = frame.Step;
    const uint16_t position = frame.Position;
    switch (step) {
        case kReportStart:
            channel.Progress.Failed = false;
            SetGauge(context, channel, kStartProgress, kFullScale);
            break;
        case kReportBlankCheck:
        case kReportErase:
        case kReportFlashVerify:
        case kReportDataVerify:
        case kReportOptionProgram: SetGauge(context, channel, kHalfWay, kFullScale); break;
        case kReportFlashProgram:
        case kReportDataProgram:
            SetGauge(context, channel, position + kPositionLead, frame.Size);
            // A step's later reports only move the gauge.
            if (position != 0) return;
            break;
        case kReportFinal: FinalReport(context, channel, frame.Result); return;
        // The gauge stays where it was for an unlisted step.
        default: break;  // an unlisted step logs an empty message
    }
    context.Events.LogLine(ReportStepText(channel.Number, step));
}

}  // namespace

void HandleReport(ReportContext& context, Channel& channel, std::span<const uint8_t> packet) {
    // A short packet or one whose header does not sum to zero is dropped without a gauge move, a
    // log line or ChipReported.
    if (packet.size() < kReportHeaderSize || !HeaderAddsUp(packet)) return;
    const ReportFrame frame{packet[kStepAt], packet[kResultAt], Word(packet, kPositionAt), Word(packet, kSizeAt)};
    HandleFrame(context, channel, frame);
    // Comes after HandleFrame, so a final report has already been counted when listeners see it.
    context.Events.ChipReported(channel, frame);
}

void HandleReport(ReportContext& context, Channel& channel) {
    // The length is clamped to the buffer size, so the span never reaches past PacketBuffer even
    // if ReplyLength is larger.
    const size_t length = std::min<size_t>(channel.Link.ReplyLength, kPacketBufferSize);
    HandleReport(context, channel, std::span<const uint8_t>(channel.Link.PacketBuffer.get(), length));
}

std::string ProductionLogName(const kit::Clock& clock) {
    std::string stamp = clock.ShortDateText() + "_" + clock.LongTimeText();
    // Only these three characters are replaced; any other character in the clock texts stays in
    // the name.
    for (char& c : stamp)
        if (c == '-' || c == ':' || c == '/') c = '_';
    return "DIVa_" + stamp + ".log";
}

void WriteProductionLog(ReportContext& context) {
    ProductionCounters& counters = context.Counters;
    // Every call counts, so the 500 is counted in final reports. The totals line goes out through
    // PlainLine, without a channel prefix.
    ++counters.ReportCount;
    char totals[80];
    std::snprintf(totals, sizeof totals, "Total OK Number is : %u, NG is %u", counters.TotalGood, counters.TotalFail);
    context.Events.PlainLine(totals);
    if (counters.ReportCount < kReportsPerProductionLog) return;
    // The count is reset before the write. A failed write is therefore not retried on the next
    // report; the next attempt comes after another 500.
    counters.ReportCount = 0;

    const std::string path = context.ProgramFolder + ProductionLogName(context.Clock);
    // Without a LogText source the file is written empty.
    const std::string text = context.LogText ? context.LogText() : std::string();
    if (const auto error = kit::WriteUniqueFile(path, text).error) {
        const std::string message = "Cannot write production log \"" + path + "\": " + *error;
        context.Events.LogLine(message);
        context.Events.Error(message);
    }
}

}  // namespace protocol
