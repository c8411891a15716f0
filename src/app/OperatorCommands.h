#pragma once
// The commands that start operations on the units, in one table: the
// operator commands, the read-back commands and the firmware upgrade. Each
// row names its preconditions (chip chosen, image loaded, settings
// collected, a unit online and idle, its dialog accepted, a valid firmware
// file) and how its channels start; one path checks them in the row's order
// and starts the channels (arming, the chip record's start, the first
// packet). Every command returns an app::CommandResult.
#include <optional>
#include <string>
#include <vector>

#include "app/ChipRecorder.h"
#include "app/CommandId.h"
#include "app/CommandResult.h"
#include "app/MainWindowControls.h"
#include "image/InfoLog.h"
#include "kit/Clock.h"
#include "kit/Ui.h"
#include "protocol/Channel.h"
#include "protocol/ChannelEngine.h"
#include "protocol/EngineEvents.h"
#include "protocol/SharedState.h"

namespace app {

// Which serial number a channel's chip gets from this side (online serial
// numbers): none, its next one (programming), or the one it last wrote
// (verifying).
enum class SerialUse { None, Write, Verify };

// What the commands ask of the families around them: the settings, the
// online serial numbers, the units' jobs, the read-back and the firmware.
class CommandSteps {
public:
    virtual ~CommandSteps() = default;
    virtual void FocusButtons() = 0;
    // Collects the settings into the configuration state (the option sum
    // first for a download); a setting that is no number stops the command
    // with its box (the exception goes on to the caller's guard).
    virtual void CollectSettings(bool download) = 0;
    // Online serial numbers: admits the job's scheme in the ledger, or
    // refuses it with a box.
    virtual bool SerialsAdmitted() = 0;
    // The channels about to write serial numbers that got one; the others
    // are left out (a box when none is left).
    virtual std::vector<protocol::Channel*> SerialsPrepared(const std::vector<protocol::Channel*>& channels) = 0;
    virtual void NoteUnitsJob() = 0;
    // Gives the channel the content its chip gets; returns the serial number
    // as records show it, or "".
    virtual std::string PrepareChipContent(protocol::Channel& channel, SerialUse use) = 0;
    virtual void DownloadStarting(const std::vector<protocol::Channel*>& channels) = 0;
    virtual protocol::EngineContext Engine() = 0;
    // "Read Chip Memory": a fresh buffer for the chip's content.
    virtual void PrepareReadBack() = 0;
    // "Read Address": the dialog; false when no range was ever confirmed.
    virtual bool ChooseReadRange() = 0;
    virtual uint32_t ReadAddress() const = 0;
    virtual uint16_t ReadLength() const = 0;
    // Reads the firmware file again; why it cannot be sent (its box shown), or nothing.
    virtual std::optional<NotStarted> FirmwareFileRefusal() = 0;
    virtual void StartFirmwareUpgrade(protocol::ChannelNumber channel) = 0;
};

struct CommandRow;

class CommandTable {
public:
    struct Parts {
        kit::Ui& ui;
        protocol::SharedState& state;
        protocol::Channels& channels;
        ViewControls& views;
        const kit::CheckBox& onlineSerials;  // ChkBoxPCSN
        protocol::EngineEvents& events;
        ChipRecorder& records;
        const kit::Clock& clock;
        image::InfoLog log;
        CommandSteps& steps;
    };
    explicit CommandTable(Parts parts) : p_(std::move(parts)) {}

    // Runs the command: its preconditions in order, then its start on every
    // channel it takes. Returns the channels started, or why none.
    CommandResult Run(CommandId id);
    // Adds a precondition asked before every command's own (CommandId.h);
    // the first that refuses decides.
    void AddPrecondition(CommandPrecondition precondition) { preconditions_.push_back(std::move(precondition)); }

private:
    CommandResult Refuse(const char* text, NotStarted why);
    std::optional<CommandResult> Checked(const CommandRow& row, SerialUse& serials);
    std::vector<protocol::Channel*> Select(const CommandRow& row);
    void StartOn(const CommandRow& row, protocol::Channel& ch, SerialUse serials, protocol::EngineContext& engine);

    Parts p_;
    std::vector<CommandPrecondition> preconditions_;
};

}  // namespace app
