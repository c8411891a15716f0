#pragma once
// One programmer unit: answers every command that arrives on its line as
// the front-end expects, keeps what it was sent (RAM code, configuration,
// image, firmware) and works on the chip in its socket. Pure logic: it turns
// a received frame into emissions, each due some time after the frame was
// taken; the simulator owns the line and the clock.
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sim/ConfigDownload.h"
#include "sim/DeviceTimes.h"
#include "sim/Faults.h"
#include "sim/Packets.h"
#include "sim/SimChip.h"

namespace sim {

constexpr size_t kIdentityTextMax = kIdentityTextField - 1;  // 50 characters
constexpr size_t kFirmwareImageSize = 65536;
constexpr size_t kFirmwareBlocks = 32;  // blocks that fit the unit's program memory
constexpr size_t kSerialsKept = 64;     // serial numbers a unit's status lists

// Report frames follow one another with the line quiet in between for
// longer than the 5 ms after which the front-end's read returns, so each
// reaches it as a delivery of its own, as a real unit's reports do.
constexpr std::chrono::microseconds kReportGap = std::chrono::milliseconds(20);

// Text a unit can report as its identity: printable ASCII, at most 50 bytes.
bool IsIdentityText(const std::string& text);

struct UnitStatus {
    std::string identity;
    bool chipPresent = false;
    ChipKind chip = ChipKind::Blank;
    std::string download;  // none, partial or ready
    uint32_t good = 0;     // chips the unit programmed by itself
    uint32_t failed = 0;
    uint32_t frames = 0;  // frames taken from the line
    std::vector<std::string> faults;
    // The serial numbers its own numbering wrote into its good chips since
    // its last download, in order (the last kSerialsKept).
    std::vector<uint32_t> serials;
};

class Unit {
public:
    // realTiming: the autonomous run waits the configured chip-in delay.
    Unit(int index, std::string model, std::string version, const DeviceTimes& times, bool realTiming);

    // A frame taken from the line: DecodeFrame's status and decoded bytes.
    std::vector<Emission> HandleFrame(uint8_t status, const uint8_t* packet, size_t length);

    bool HasChip() const { return chip_.has_value(); }
    // A fresh chip in the socket; when the unit holds a complete download
    // and its configuration asks for chip detection, it programs the chip by
    // itself and these are its report frames.
    std::vector<Emission> InsertChip(ChipKind kind);
    void RemoveChip() { chip_.reset(); }
    void SetChipKind(ChipKind kind);  // the chip in the socket becomes one of this kind
    // The unit's start key: programs the chip in the socket by itself.
    // Returns an error text when there is no chip or no complete download.
    std::string PressStart(std::vector<Emission>& out);

    void SetModel(std::string model) { model_ = std::move(model); }
    void SetVersion(std::string version) { version_ = std::move(version); }
    const std::string& Model() const { return model_; }
    const std::string& Version() const { return version_; }
    std::string IdentityText() const { return model_ + " " + version_; }

    // A unit that needs a pause after the last byte of what it sent before
    // it listens again: bytes that arrive within it are lost, as a real
    // unit loses them (the simulator applies it to the line). 0: none.
    void SetTurnaround(std::chrono::microseconds pause) { turnaround_ = pause; }
    std::chrono::microseconds Turnaround() const { return turnaround_; }

    void AddFault(Fault fault) { faults_.push_back(std::move(fault)); }
    void ClearFaults() { faults_.clear(); }

    UnitStatus Status() const;
    const SimChip* Chip() const { return chip_ ? &*chip_ : nullptr; }
    const std::optional<ConfigBlock>& Config() const { return config_; }
    const Bytes& DownloadedImage() const { return image_; }
    const Bytes& OtpData() const { return otpData_; }
    bool DownloadReady() const;
    // Firmware as received in 0xB7 blocks (unit address a at offset 2 * (a - 0x2000)).
    const Bytes& FirmwareImage() const { return firmwareImage_; }

private:
    using Micros = std::chrono::microseconds;

    Emission Reply(Operation op, Bytes packet) const;
    Emission Result(Operation op, const uint8_t* command, uint8_t result) const;

    std::vector<Emission> Dispatch(const uint8_t* p, const uint8_t* data, size_t count);
    std::vector<Emission> RamCode(const uint8_t* p, size_t count);
    std::vector<Emission> Configuration(const uint8_t* p, const uint8_t* data, size_t count);
    std::vector<Emission> ImageBlock(const uint8_t* p, const uint8_t* data, size_t count);
    void Restart(const uint8_t* p, size_t count);
    std::vector<Emission> FirmwareBlock(const uint8_t* p, const uint8_t* data, size_t count);

    // Chip commands (UnitChipCommands.cpp).
    std::vector<Emission> ChipOperation(const uint8_t* p, const uint8_t* data, size_t count);
    std::vector<Emission> ProgramBlock(const uint8_t* p, const uint8_t* data, size_t count);
    std::vector<Emission> WriteDataMemory(const uint8_t* p, const uint8_t* data, size_t count);
    std::vector<Emission> ReadFlashBlock(const uint8_t* p, const uint8_t* data, size_t count);
    std::vector<Emission> ReadDataBlock(const uint8_t* p, const uint8_t* data, size_t count);
    // Checks common to the commands that carry a header: a chip, a Flash
    // size the unit can hold. Returns the result code that stops the command, or 0.
    uint8_t PrepareChip(const ChipHeader& header);

    // The autonomous run (AutoProgramming.cpp), starting after start.
    std::vector<Emission> AutoProgram(Micros start);
    // True when the number went into the image.
    bool WriteSerialNumber(Bytes& image) const;

    int index_;
    std::string model_;
    std::string version_;
    const DeviceTimes& times_;
    bool realTiming_;
    std::mt19937 random_;
    std::vector<Fault> faults_;
    std::chrono::microseconds turnaround_{0};

    std::optional<SimChip> chip_;
    uint32_t chipsInserted_ = 1;

    bool ramCode_ = false;
    std::optional<ConfigBlock> config_;
    Bytes otpData_;
    Bytes image_;
    std::vector<bool> imageBlocks_;
    uint32_t serial_ = 0;
    std::vector<uint32_t> serialsWritten_;
    uint32_t produced_ = 0;
    uint32_t good_ = 0;
    uint32_t failed_ = 0;
    uint32_t frames_ = 0;

    Bytes firmwareImage_;
    std::vector<bool> firmwareBlocks_;
    uint8_t firmwareAnnounced_ = 0;
};

}  // namespace sim
