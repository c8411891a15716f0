#pragma once
// The production face's model: one tile per channel (its state in a word
// and a colour, its counts, last cycle time and the serial written into its
// chip), the job banner (the limit and its count from the records, the
// last chip's result, the serial series), Start and Stop, the scan field
// and the notification line. It follows the engine's
// events (MainForm::Signals) and reads the channels' state; the window
// draws what it holds and redraws on Changed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/ChipRecords.h"
#include "app/CommandResult.h"
#include "kit/Controls.h"
#include "kit/Signal.h"
#include "protocol/Channel.h"
#include "protocol/EngineEvents.h"

namespace app {

class MainForm;

enum class TileState { Offline, Ready, Busy, Upgrading, Pass, Fail, Limit };

// The word a tile shows for its state ("OFFLINE", "PASS", ...).
const char* StateWord(TileState state);
// The tile's colour (0xRRGGBB): grey offline, green pass, red fail, ...
kit::Colour StateColour(TileState state);

struct ProductionTile {
    int Channel = 0;  // 1..4
    std::string Port;
    TileState State = TileState::Offline;
    std::string Step;  // Busy: the step in words
    int Position = 0;  // Busy: progress through the step
    int Maximum = 100;
    std::string Reason;  // Fail: the reason in words
    uint8_t Code = 0;    // Fail: the result code
    uint32_t Good = 0, Failed = 0;
    std::optional<int64_t> LastCycleMs;  // the last chip's time, start to end
    std::string Serial;                  // the serial written into its chip (this one's or the last); empty: none
};

struct JobBanner {
    std::string Chip;   // empty: none chosen
    std::string Image;  // the file's name, or "Chip N read-back"; empty: none loaded
    bool ImageLoaded = false;
    uint16_t FlashCrc = 0, FlashSum = 0;
    std::optional<uint32_t> Target;  // the production limit while it is on
    // The good chips of the job counted against it (from the records, so
    // across restarts); LimitCounting while the records are being read.
    uint32_t LimitCount = 0;
    bool LimitCounting = false;
    uint32_t Good = 0, Failed = 0;  // production chips since start-up
    double YieldPercent = 0.0;
    // The last production chip: "PASS ch2 0x00001003"; empty before one.
    std::string LastChip;
    // The serial series: "series LINE-A: next 0x00001004, 996 left"; empty: none.
    std::string Series;
};

// The banner's limit text: "LIMIT 37/500", "LIMIT 37/500 (counting)" while
// the records are read, "12 good (no limit)" without one; then the last
// chip: "   ·   last: PASS ch2 0x00001003".
std::string LimitText(const JobBanner& banner);
// The last chip of a record: "PASS ch2 0x00001003" ("FAIL ch1" without a
// serial).
std::string LastChipText(bool good, int channel, const std::string& serial);
// A tile's serial line: "serial 0x00001003"; empty without one.
std::string SerialText(const ProductionTile& tile);

class ProductionBoard {
public:
    explicit ProductionBoard(MainForm& form);
    ProductionBoard(const ProductionBoard&) = delete;
    ProductionBoard& operator=(const ProductionBoard&) = delete;

    // The tile of channel 1..4 as it stands now.
    ProductionTile Tile(protocol::ChannelNumber channel) const;
    JobBanner Banner() const;
    // The production limit is on and the good chips have reached it.
    bool LimitReached() const;

    // Start: automatic programming on every ready unit; refused with a
    // notice while the limit is reached.
    CommandResult Start();
    // Stop on every channel, or on one tile's.
    void Stop(std::optional<protocol::ChannelNumber> only = std::nullopt);

    // The scan field: Enter ends a scan and raises CodeScanned with the code
    // (trimmed; an empty scan raises nothing). It never starts programming.
    kit::Edit ScanField{"ScanField"};
    kit::Signal<const std::string&> CodeScanned;
    void ScanEntered();

    // The notification line: a notice, shown for a while by the view.
    void Notify(const std::string& text);
    kit::Signal<const std::string&> Noticed;
    // Something the tiles or the banner show has changed.
    kit::Signal<> Changed;

private:
    struct TileMemory {
        std::optional<TileState> Outcome;  // Pass or Fail, until the next start
        std::string Serial;                // the chip's serial, until the next start
        std::string Reason;
        uint8_t Code = 0;
        std::optional<int64_t> StartedMs;
        std::optional<int64_t> LastCycleMs;
        // A run the unit makes by itself, followed through its reports.
        bool UnitRunning = false;
        std::string UnitStep;
        int UnitPosition = 0, UnitMaximum = 100;
    };
    void OnProgress(const protocol::Channel& channel);
    void OnEnded(const protocol::Channel& channel, const protocol::OperationEnd& end);
    void OnReported(const protocol::Channel& channel, const protocol::ReportFrame& frame);
    void CycleEnded(TileMemory& memory, bool good, bool production);
    void OnRecorded(const ChipRecord& record);
    std::optional<uint32_t> Target() const;

    MainForm& form_;
    std::array<TileMemory, protocol::kChannelCount> memory_{};
    kit::Connections listening_;
};

}  // namespace app
