#pragma once
// The units' own production reports: after a download a unit programs each
// inserted chip by itself and reports every step, then the chip's result.
// The report handler turns them into log lines, moves the channel's gauge,
// counts good and failed chips, and every 500 results saves the information
// log as a production log file beside the program.
//
// Report frame (the decoded packet): bytes 0..7 add up to 0 mod 256;
// [1] step code, [2] result (6 = success), [3..4] position within the step,
// [5..6] size of the step, both little-endian. A frame whose header does
// not add up to 0, or that is too short to have one, is ignored silently.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "protocol/Channel.h"
#include "kit/Clock.h"
#include "protocol/EngineEvents.h"

namespace protocol {

// Step codes of the reports.
inline constexpr uint8_t kReportStart = 0x10;
inline constexpr uint8_t kReportBlankCheck = 0x20;
inline constexpr uint8_t kReportErase = 0x30;
inline constexpr uint8_t kReportFlashProgram = 0x40;
inline constexpr uint8_t kReportDataProgram = 0x50;
inline constexpr uint8_t kReportFlashVerify = 0x70;
inline constexpr uint8_t kReportDataVerify = 0x80;
inline constexpr uint8_t kReportOptionProgram = 0xA0;
inline constexpr uint8_t kReportFinal = 0xF0;

inline constexpr uint8_t kReportSuccess = 6;
inline constexpr uint8_t kReportNotReadProtected = 0x1E;

// Final reports between two production log files.
inline constexpr uint32_t kReportsPerProductionLog = 500;

// Counted from program start and never reset (ReportCount wraps at each
// production log file). Shared by the four channels on the UI thread.
struct ProductionCounters {
    std::array<uint32_t, kChannelCount> GoodCount{};  // by ChannelNumber::Index()
    std::array<uint32_t, kChannelCount> FailCount{};
    uint32_t TotalGood = 0;
    uint32_t TotalFail = 0;
    uint32_t ReportCount = 0;  // final reports since the last production log file
};

// What the report handler works with besides the channel.
// Every report the handler took is told through Events.ChipReported once
// it has been handled (a final report is already counted).
struct ReportContext {
    EngineEvents& Events;     // the log, the progress, the error box
    const kit::Clock& Clock;  // names the production log files
    ProductionCounters& Counters;
    std::string ProgramFolder;  // where production log files go, with a trailing separator
    // The whole information log, one line each (a production log file's text).
    std::function<std::string()> LogText;
};

// The reply handler of every channel state without a handler of its own.
// It leaves the channel's state, busy flag and time-out alone.
void HandleReport(ReportContext& context, Channel& channel, std::span<const uint8_t> packet);
// The same for the reply DispatchReply has decoded into the channel's
// PacketBuffer (ReplyLength bytes): the form of EngineContext::ReportReply.
void HandleReport(ReportContext& context, Channel& channel);

// After each final report: counts it, logs the totals, and on every 500th
// writes the whole information log to ProgramFolder + ProductionLogName(),
// complete or not at all, into a file of its own: a name in use gets "-2",
// "-3", ... before ".log" and no file is replaced. A failed write is
// reported in the log and in the error box, and production goes on.
void WriteProductionLog(ReportContext& context);

// "DIVa_" + short date + "_" + long time + ".log", with "-", ":" and "/"
// in the date and time made "_": DIVa_2024_05_17_14_03_59.log.
std::string ProductionLogName(const kit::Clock& clock);

// The result part of a final report's line ("Successed!", "Failed :
// Error=0x2C!", ...).
std::string FinalResultText(ChannelNumber channel, uint8_t result);

// The log text of a report step for a channel ("Channel 2 : Do Chip
// Erasing...."); empty for a step code without a text (and for the final
// report, whose text depends on its result).
std::string ReportStepText(ChannelNumber channel, uint8_t step);

}  // namespace protocol
