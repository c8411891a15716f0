// The form's commands that start operations on the units: each handler
// forwards to the command table (OperatorCommands.cpp), and the table asks
// the form for the steps that belong to other families (settings, online
// serial numbers, the units' jobs, read-back, firmware).
#include "app/MainForm.h"
#include "app/ReadAddressForm.h"

namespace app {

class MainForm::CommandStepsOfForm final : public CommandSteps {
public:
    explicit CommandStepsOfForm(MainForm& form) : f_(form) {}

    void FocusButtons() override {
        if (f_.FocusButtonBar) f_.FocusButtonBar();
    }
    void CollectSettings(bool download) override {
        if (download) f_.UpdateOptionSum();
        f_.CollectConfig();  // a bad number stops the command here, with its box
        if (download) f_.CheckUnitNumbering();
    }
    bool SerialsAdmitted() override { return f_.PcSerialsAdmitted(); }
    std::vector<protocol::Channel*> SerialsPrepared(const std::vector<protocol::Channel*>& channels) override {
        return f_.PcSerialsPrepared(channels);
    }
    void NoteUnitsJob() override { f_.NoteUnitsJob(); }
    std::string PrepareChipContent(protocol::Channel& channel, SerialUse use) override {
        return f_.PrepareChipContent(channel, use);
    }
    void DownloadStarting(const std::vector<protocol::Channel*>& channels) override { f_.DownloadStarting(channels); }
    protocol::EngineContext Engine() override { return f_.Engine(); }
    // The chip is read into a buffer of its own: the image changes only once
    // every block has come.
    void PrepareReadBack() override { f_.readBackFlash_.assign(image::kFlashImageSize, 0xFF); }
    bool ChooseReadRange() override {
        TSetAddressForm SetAddressForm(f_.ReadBack);
        SetAddressForm.FormShow();
        f_.Ui().runModal(SetAddressForm);  // OK or the close box: the stored range decides
        return f_.ReadBack.ReadBackLength != 0;
    }
    uint32_t ReadAddress() const override { return f_.ReadBack.ReadBackAddress; }
    uint16_t ReadLength() const override { return f_.ReadBack.ReadBackLength; }
    std::optional<NotStarted> FirmwareFileRefusal() override { return f_.FirmwareFileRefusal(); }
    void StartFirmwareUpgrade(protocol::ChannelNumber channel) override { f_.StartFirmwareUpgrade(channel); }

private:
    MainForm& f_;
};

void MainForm::MakeCommandTable() {
    commandSteps_ = std::make_unique<CommandStepsOfForm>(*this);
    commands_ = std::make_unique<CommandTable>(CommandTable::Parts{env_.ui, State, channels_, Controls.Views,
                                                                   Controls.SerialNumbers.ChkBoxPCSN, *this,
                                                                   ChipRecords, env_.clock, Log(), *commandSteps_});
    commands_->AddPrecondition([this](CommandId id) { return LockRefusal(id); });
    commands_->AddPrecondition([this](CommandId id) { return RecordsRefusal(id); });
}

CommandResult MainForm::RunCommand(CommandId id) { return commands_->Run(id); }
void MainForm::AddCommandPrecondition(CommandPrecondition precondition) {
    commands_->AddPrecondition(std::move(precondition));
}

CommandResult MainForm::SpdBtnDownLoadClick() { return RunCommand(CommandId::Download); }
CommandResult MainForm::AutoSpdBtnClick() { return RunCommand(CommandId::AutoProgram); }
CommandResult MainForm::SpdBtnBlankChkClick() { return RunCommand(CommandId::BlankCheck); }
CommandResult MainForm::SpdBtnEraseClick() { return RunCommand(CommandId::Erase); }
CommandResult MainForm::SpdBtnProgClick() { return RunCommand(CommandId::Program); }
CommandResult MainForm::SpdBtnVerifyClick() { return RunCommand(CommandId::Verify); }
CommandResult MainForm::ReadOptionByte1Click() { return RunCommand(CommandId::ReadOptionBytes); }
CommandResult MainForm::SpdBtnWrtOPBClick() { return RunCommand(CommandId::WriteOptionBytes); }
CommandResult MainForm::WriteOTPDataMemory1Click() { return RunCommand(CommandId::WriteOtp); }
CommandResult MainForm::RestProgrammer1Click() { return RunCommand(CommandId::RestartUnits); }
CommandResult MainForm::ReadChipMemory1Click() { return RunCommand(CommandId::ReadChipMemory); }
CommandResult MainForm::ReadVA32xxChipID1Click() { return RunCommand(CommandId::ReadChipId); }
CommandResult MainForm::ReadAddress1Click() { return RunCommand(CommandId::ReadAddress); }
CommandResult MainForm::ReadOTPMemory1Click() { return RunCommand(CommandId::ReadOtp); }
CommandResult MainForm::DoFirmwareUpgrade1Click() { return RunCommand(CommandId::FirmwareUpgrade); }

}  // namespace app
