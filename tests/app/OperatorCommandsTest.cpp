// The operator commands: preconditions, the fan-out to online, idle
// channels in order, each command's start line, state, gauge and first
// packet; the restart; port events during a running operation.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "FormWithPorts.h"
#include "protocol/ConfigRecords.h"
#include "protocol/Frame.h"
#include "protocol/PacketCodes.h"
#include "protocol/OperationState.h"

namespace {

using namespace protocol;
using testing_support::FormWithPorts;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// Drives the operator commands of MainForm through buttons, menus and keys and checks what each
// starts: log lines, the channel's state, busy and automatic flags, its gauge and time-out, and
// the first packet, decoded back from the framed bytes a port recorded. CommandBench builds a
// window with chosen channels online and a chip and image marked loaded, counts calls to
// FocusButtonBar and clears the start-up log and boxes, so each test sees only what its command
// did. Further tests cover refusals before anything is sent, added preconditions, per-channel
// serial numbers, fan-out order, the restart, and a hang-up or receive error mid-operation.
// kSeparator is the dotted line some commands log before their start lines.
constexpr const char* kSeparator = "...........................................";

struct CommandBench : FormWithPorts {
    // Channels 1 to 4 online and a 16 KB chip by default; FlashEnd is the last Flash address, e.g.
    // 16 KB gives 16383 (0x3FFF) and 512 KB gives 524287.
    explicit CommandBench(std::initializer_list<int> online = {1, 2, 3, 4}, uint16_t flashKB = 16) {
        for (int n : online) Channel(n).ChannelOnline = true;
        form->State.Image.ChipSelected = true;
        form->State.Image.ImageLoaded = true;
        form->State.Image.FlashSizeKB = flashKB;
        form->State.Image.FlashEnd = flashKB * 1024u - 1;
        // Counts FocusButtonBar calls so a test can tell which commands move the focus.
        form->FocusButtonBar = [this] { ++focused; };
        // Clearing the log after construction makes Lines_ start from the command under test.
        form->Controls.Log.InfoMemo.clear();
        ui.shown.clear();  // what start-up showed (no firmware file here)
    }
    // The log lines from the start of the command, without their time.
    Lines Lines_() const {
        Lines out;
        // Lines starting with the time prefix "> 14:03:59 " lose those 11 characters; others stay
        // whole.
        for (const std::string& line : Log()) out.push_back(line.rfind("> 14:03:59 ", 0) == 0 ? line.substr(11) : line);
        return out;
    }
    Bytes Sent(int channel, size_t i = 0) {
        const auto& sent = Port(channel).sent;
        // An index past the recorded writes gives an empty packet, which the tests read as nothing
        // sent.
        if (i >= sent.size()) return {};
        Bytes rx = sent[i];
        uint16_t count = static_cast<uint16_t>(rx.size());
        Bytes packet(16384);
        // Decodes into a 16384-byte scratch buffer, then trims it to the decoded length.
        packet.resize(protocol::DecodeFrame(rx.data(), count, packet.data(), packet.size()).length);
        return packet;
    }
    int focused = 0;
};

struct CommandRow {
    const char* name;
    std::function<void(app::MainForm&)> run;
    const char* startLine;  // channel 1's
    uint8_t state;
    int gaugeMax;  // for a 512 KB chip
    // code is the first byte of the first packet sent; param is the little-endian value of its
    // next two bytes.
    uint8_t code;
    uint16_t param;
    int automatic;  // 1, 0, or -1 unchanged
    // separator: whether the dotted line precedes the start line; focus: whether FocusButtonBar is
    // called once.
    bool separator;
    bool focus;
};

TEST(OperatorCommands, EachCommandStartsItsOperation) {
    const CommandRow rows[] = {
        {"download", [](app::MainForm& f) { f.Controls.Buttons.SpdBtnDownLoad.click(); },
         "编程器1 ：下载RAMCode数据......", StateRamCode, 300, 0xA3, 0, -1, true, true},
        {"auto", [](app::MainForm& f) { f.Controls.Buttons.AutoSpdBtn.click(); }, "芯片1 ：芯片查空......",
         StateBlankCheck, 500, 0x93, 5, 1, true, true},
        {"blank", [](app::MainForm& f) { f.Controls.Buttons.SpdBtnBlankChk.click(); }, "芯片1 ：芯片查空......",
         StateBlankCheck, 500, 0x93, 5, 0, false, false},
        {"erase", [](app::MainForm& f) { f.Controls.Buttons.SpdBtnErase.click(); }, "芯片1 ：芯片擦除......",
         StateErase, 1002, 0x93, 3, 0, false, false},
        {"program", [](app::MainForm& f) { f.Controls.Buttons.SpdBtnProg.click(); }, "芯片1 ：开始芯片编程 ......",
         StateProgram, 512, 0x95, 0, 0, false, false},
        {"verify", [](app::MainForm& f) { f.Controls.Buttons.SpdBtnVerify.click(); }, "芯片1 ：开始数据校验......",
         StateVerify, 512, 0x9B, 0, 0, false, true},
        {"read option", [](app::MainForm& f) { f.Controls.Menus.ReadOptionByte1.click(); },
         "芯片1 ：读Option Byte ......", StateReadOption, 500, 0x93, 0x33, -1, false, false},
        {"write option", [](app::MainForm& f) { f.Controls.Buttons.SpdBtnWrtOPB.click(); },
         "芯片1 ：设置芯片保护数据......", StateWriteOption, 500, 0x93, 0x35, 0, false, false},
        {"write OTP", [](app::MainForm& f) { f.Controls.Menus.WriteOTPMemory1.click(); },
         "芯片1 ：编程芯片OTP数据 ......", StateWriteOtp, 4, 0x99, 0x5000, 0, false, false},
    };
    // Each command runs twice, with AutoSequence false and then true beforehand, so rows with
    // automatic -1 show that they leave the flag as it was.
    for (const CommandRow& row : rows) {
        for (bool autoBefore : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (autoBefore ? ", automatic before" : ""));
            // Only channel 1 is online, on a 512 KB chip, matching the gauge maxima in the table.
            CommandBench b({1}, 512);
            b.Channel(1).Op.AutoSequence = autoBefore;
            row.run(*b.form);
            Lines expected;
            if (row.separator) expected.push_back(kSeparator);
            expected.push_back(row.startLine);
            EXPECT_EQ(b.Lines_(), expected);
            EXPECT_EQ(b.focused, row.focus ? 1 : 0);
            EXPECT_EQ(b.form->Controls.Views.ViewPageCtrl.activePage(), &b.form->Controls.Views.ChipSett);
            const protocol::Channel& ch = b.Channel(1);
            EXPECT_EQ(ch.Op.ChannelState, row.state);
            EXPECT_TRUE(ch.Op.ChannelBusy);
            EXPECT_EQ(ch.Op.AutoSequence, row.automatic < 0 ? autoBefore : row.automatic == 1);
            EXPECT_EQ(b.Gauge(ch.Number.Value()).maxValue(), row.gaugeMax);
            // The gauge is found by the channel's number, and each command in the table starts it
            // at progress 1.
            EXPECT_EQ(b.Gauge(ch.Number.Value()).progress(), 1);
            const Bytes p = b.Sent(1);
            ASSERT_FALSE(p.empty());
            EXPECT_EQ(p[0], row.code);
            // E.g. write OTP expects byte 1 as 0x00 and byte 2 as 0x50, giving 0x5000.
            EXPECT_EQ(p[1] | p[2] << 8, row.param);
            // Erase scales with the chip size, 512 / 5 + 1000 = 1102 for 512 KB; verify uses 300;
            // the others 1000.
            const int ticks = row.state == StateErase ? 512 / 5 + 1000 : row.state == StateVerify ? 300 : 1000;
            EXPECT_EQ(ch.Op.TimeoutTicks, ticks);
            EXPECT_TRUE(b.ui.shown.empty());
        }
    }
}

TEST(OperatorCommands, Preconditions) {
    {
        CommandBench b;
        // Without a confirmed chip, blank check stops with an information box.
        b.form->State.Image.ChipSelected = false;
        b.form->Controls.Buttons.SpdBtnBlankChk.click();
        EXPECT_EQ(b.ui.texts("information"), Lines{"请选择并确认芯片型号！"});
    }
    {
        CommandBench b;
        b.form->State.Image.ImageLoaded = false;
        b.form->Controls.Buttons.SpdBtnProg.click();
        b.form->Controls.Buttons.AutoSpdBtn.click();
        EXPECT_EQ(b.ui.texts("information"), (Lines{"请加载目标文件！", "请加载目标文件！"}));
        EXPECT_EQ(b.Lines_(), Lines{kSeparator}) << "the separator comes before the checks";
        b.form->Controls.Buttons.SpdBtnErase.click();  // needs no image
        // Erase proceeds, so among these three commands the image check stops only program and
        // auto.
        EXPECT_TRUE(b.Channel(1).Op.ChannelBusy);
    }
    {
        CommandBench b;
        b.form->Controls.SerialNumbers.SNEdit1.setText(
            "12x");  // a number that does not convert stops the command in CollectConfig
        b.form->Controls.SerialNumbers.CheckBoxSN.setChecked(true);
        b.form->Invoke([&] { b.form->Controls.Buttons.SpdBtnBlankChk.click(); });
        // The bad serial number stops the command before any channel is started or any packet
        // sent.
        EXPECT_FALSE(b.Channel(1).Op.ChannelBusy);
        EXPECT_TRUE(b.Port(1).sent.empty());
    }
    // One bench has no unit online, the other only channel 2, made busy; both give the connect
    // box.
    for (CommandBench* b : {new CommandBench({}), new CommandBench({2})}) {
        if (b->Channel(2).ChannelOnline) b->Channel(2).Op.ChannelBusy = true;
        b->form->Controls.Buttons.SpdBtnBlankChk.click();
        EXPECT_EQ(b->ui.texts("information"), Lines{"请连接好设备！"});
        EXPECT_TRUE(b->Port(2).sent.empty());
        // Each bench was created with new in the loop list and is freed here after its checks.
        delete b;
    }
}

// A precondition added to the table is asked first for every command that
// starts operations, by its identifier; a refusal leaves no line, box or
// packet behind, and the result carries its reason.
TEST(OperatorCommands, AnAddedPreconditionIsAskedFirstForEveryCommand) {
    using app::CommandId;
    const std::pair<std::function<void(app::MainForm&)>, CommandId> rows[] = {
        {[](app::MainForm& f) { f.Controls.Buttons.SpdBtnDownLoad.click(); }, CommandId::Download},
        {[](app::MainForm& f) { f.Controls.Buttons.AutoSpdBtn.click(); }, CommandId::AutoProgram},
        {[](app::MainForm& f) { f.Controls.Buttons.SpdBtnBlankChk.click(); }, CommandId::BlankCheck},
        {[](app::MainForm& f) { f.Controls.Buttons.SpdBtnErase.click(); }, CommandId::Erase},
        {[](app::MainForm& f) { f.Controls.Buttons.SpdBtnProg.click(); }, CommandId::Program},
        {[](app::MainForm& f) { f.Controls.Buttons.SpdBtnVerify.click(); }, CommandId::Verify},
        {[](app::MainForm& f) { f.Controls.Menus.ReadOptionByte1.click(); }, CommandId::ReadOptionBytes},
        {[](app::MainForm& f) { f.Controls.Buttons.SpdBtnWrtOPB.click(); }, CommandId::WriteOptionBytes},
        {[](app::MainForm& f) { f.Controls.Menus.WriteOTPMemory1.click(); }, CommandId::WriteOtp},
        {[](app::MainForm& f) { f.Controls.Menus.RestProgrammer1.click(); }, CommandId::RestartUnits},
        {[](app::MainForm& f) { f.Controls.Menus.ReadChipMemory1.click(); }, CommandId::ReadChipMemory},
        {[](app::MainForm& f) { f.Controls.Menus.ReadChipID1.click(); }, CommandId::ReadChipId},
        {[](app::MainForm& f) { f.Controls.Menus.ReadAddress1.click(); }, CommandId::ReadAddress},
        {[](app::MainForm& f) { f.Controls.Menus.ReadOTPMemory1.click(); }, CommandId::ReadOtp},
        {[](app::MainForm& f) { f.Controls.Menus.DoFirmwareUpgrade1.click(); }, CommandId::FirmwareUpgrade},
    };
    CommandBench b;
    std::vector<CommandId> asked;
    b.form->AddCommandPrecondition([](CommandId) { return std::nullopt; });  // lets everything pass
    // The second precondition records each command it is asked about and refuses it, so nothing
    // starts.
    b.form->AddCommandPrecondition([&](CommandId id) -> std::optional<app::NotStarted> {
        asked.push_back(id);
        return app::NotStarted::SettingsRefused;
    });
    for (const auto& [click, id] : rows) {
        // Each click must ask the precondition with its own CommandId.
        click(*b.form);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back(), id);
    }
    // One question per click: the precondition is asked once per command, not once per channel.
    EXPECT_EQ(asked.size(), std::size(rows));
    EXPECT_TRUE(b.Lines_().empty());
    EXPECT_TRUE(b.ui.shown.empty());
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(b.Port(n).sent.empty()) << n;
    // Called directly, the handler returns why nothing started.
    EXPECT_EQ(b.form->SpdBtnEraseClick().Why, app::NotStarted::SettingsRefused);

    // One that refuses some commands only.
    CommandBench c;
    // Refusing only Erase leaves blank check free to start all four online channels.
    c.form->AddCommandPrecondition([](CommandId id) -> std::optional<app::NotStarted> {
        if (id == CommandId::Erase) return app::NotStarted::SettingsRefused;
        return std::nullopt;
    });
    EXPECT_FALSE(c.form->SpdBtnEraseClick().AnyStarted());
    EXPECT_FALSE(c.Channel(1).Op.ChannelBusy);
    EXPECT_EQ(c.form->SpdBtnBlankChkClick().Started.size(), 4u);
}

// Online serial numbers: each channel's program blocks carry its own number
// and its header the checksums of that content; the shared image and its
// checksums stay the file's.
TEST(OperatorCommands, EachChannelsChipGetsItsOwnSerialNumber) {
    CommandBench b;
    auto& m = *b.form;
    m.State.Image.FileEnd = m.State.Image.FlashEnd;
    m.Controls.SerialNumbers.CheckBoxSN.setChecked(true);
    m.Controls.SerialNumbers.ChkBoxPCSN.setChecked(true);
    m.Controls.SerialNumbers.SNOrderChk.setChecked(true);
    m.Controls.SerialNumbers.AddrEdit.setText("0x08000100");  // lands at 0x100
    // Channels 1 to 4 take starting numbers 0x100 to 0x400.
    m.Controls.SerialNumbers.SNEdit1.setText("0x100");
    m.Controls.SerialNumbers.SNEdit2.setText("0x200");
    m.Controls.SerialNumbers.SNEdit3.setText("0x300");
    m.Controls.SerialNumbers.SNEdit4.setText("0x400");
    m.Controls.Buttons.SpdBtnProg.click();
    // kBlock is where program data starts after the chip parameter header; kHeaderSum is the
    // header's Flash checksum.
    constexpr size_t kBlock = kPacketDataOffset + kChipParameterHeaderSize;
    constexpr size_t kHeaderSum = kPacketDataOffset + records::chip_header::kFlashSum;
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const Bytes packet = b.Sent(n);
        ASSERT_GE(packet.size(), kBlock + 0x104);
        // At 0x100 into the block each channel's number appears as 00 00 0n 00, e.g. 0x100 as 00
        // 00 01 00, most significant byte first.
        EXPECT_EQ(Bytes(packet.begin() + kBlock + 0x100, packet.begin() + kBlock + 0x104),
                  (Bytes{0x00, 0x00, static_cast<uint8_t>(n), 0x00}));
        // The content sums to n: its two's complement.
        EXPECT_EQ(packet[kHeaderSum] | packet[kHeaderSum + 1] << 8, 0x10000 - n);
    }
    // The shared Flash buffer keeps its zero at 0x102, so the numbers go only into each channel's
    // packet.
    EXPECT_EQ(m.State.Buffers.Flash[0x102], 0);
    EXPECT_EQ(m.State.Image.FlashSum, 0) << "the shown checksums stay the file's";

    // Blank check writes no number and carries the file's checksums.
    CommandBench blank;
    blank.form->Controls.SerialNumbers.CheckBoxSN.setChecked(true);
    blank.form->Controls.SerialNumbers.ChkBoxPCSN.setChecked(true);
    blank.form->Controls.Buttons.SpdBtnBlankChk.click();
    // Blank check leaves the channel's chip content empty.
    EXPECT_TRUE(blank.Channel(1).ChipContent.Flash.empty());
}

TEST(OperatorCommands, ASerialAddressOutsideTheChipIsRefusedBeforeAnythingIsSent) {
    CommandBench b;  // a 16 KB chip
    b.form->Controls.SerialNumbers.CheckBoxSN.setChecked(true);
    b.form->Controls.SerialNumbers.ChkBoxPCSN.setChecked(true);
    // On this 16 KB chip a four-byte number at 0x3FFE would run past the last address 0x3FFF, so
    // auto is refused.
    b.form->Controls.SerialNumbers.AddrEdit.setText("0x3FFE");
    b.form->Controls.Buttons.AutoSpdBtn.click();
    EXPECT_EQ(b.ui.texts("error"),
              Lines{"serial number address 0x00003FFE lands at 0x00003FFE, outside the chip's Flash "
                    "0x00000000..0x00003FFF."});
    // The refusal comes before any channel is written to.
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(b.Port(n).sent.empty()) << n;
}

TEST(OperatorCommands, FanOutInChannelOrderSkippingBusyAndOffline) {
    // Channels 1 and 3 online: lines come in channel order and offline channel 2 gets nothing.
    CommandBench b({1, 3});
    b.form->Controls.Buttons.SpdBtnBlankChk.click();
    EXPECT_EQ(b.Lines_(), (Lines{"芯片1 ：芯片查空......", "芯片3 ：芯片查空......"}));
    EXPECT_EQ(b.Port(1).sent.size() + b.Port(3).sent.size(), 2u);
    EXPECT_TRUE(b.Port(2).sent.empty());

    CommandBench busy;
    // Channel 2 is busy erasing; the command passes over it and its state stays StateErase.
    busy.Channel(2).Op.ChannelState = StateErase;
    busy.Channel(2).Op.ChannelBusy = true;
    busy.form->Controls.Buttons.SpdBtnBlankChk.click();
    EXPECT_EQ(busy.Lines_(), (Lines{"芯片1 ：芯片查空......", "芯片3 ：芯片查空......", "芯片4 ：芯片查空......"}));
    EXPECT_EQ(busy.Channel(2).Op.ChannelState, StateErase) << "a busy channel keeps running undisturbed";
    EXPECT_TRUE(busy.Port(2).sent.empty());
}

TEST(OperatorCommands, KeysAndMenuItems) {
    CommandBench b({1});
    // Space with no modifiers starts auto: blank check first, automatic on, focus moved.
    b.form->FormKeyPress(' ', {});  // the window itself has the focus
    EXPECT_EQ(b.Channel(1).Op.ChannelState, StateBlankCheck);
    EXPECT_TRUE(b.Channel(1).Op.AutoSequence);
    EXPECT_EQ(b.focused, 1);
    const std::pair<kit::MenuItem*, const char*> keys[] = {
        {&b.form->Controls.Menus.Download1, "F4"},         {&b.form->Controls.Menus.AutoProgram1, "F5"},
        {&b.form->Controls.Menus.BlankCheck1, "F7"},       {&b.form->Controls.Menus.EraseChip1, "F8"},
        {&b.form->Controls.Menus.Programming1, "F9"},      {&b.form->Controls.Menus.Verification1, "F10"},
        {&b.form->Controls.Menus.WriteOptionByte1, "F11"}, {&b.form->Controls.Menus.ReadOptionByte1, "Ctrl+O"},
    };
    // Each listed menu item carries its shortcut and has a click handler attached.
    for (const auto& [item, key] : keys) {
        EXPECT_EQ(item->shortcut(), key);
        EXPECT_FALSE(item->clicked.empty()) << key;
    }
}

TEST(OperatorCommands, RestartEveryOnlineIdleUnit) {
    CommandBench none({});
    // With no unit online the restart shows and logs nothing.
    none.form->Controls.Menus.RestProgrammer1.click();
    EXPECT_TRUE(none.ui.shown.empty());
    EXPECT_TRUE(none.Lines_().empty());

    CommandBench b({2, 4});
    b.form->State.Image.ChipSelected = false;  // no chip needed
    // Busy channel 4 is skipped, so only channel 2 is reset.
    b.Channel(4).Op.ChannelBusy = true;
    b.Channel(2).Op.ChannelState = StateIdle;
    b.form->Controls.Menus.RestProgrammer1.click();
    EXPECT_EQ(b.Lines_(), Lines{"Reset Programmer 2."});
    ASSERT_EQ(b.Port(2).sent.size(), 1u);
    // One framed write followed by five 0xFF bytes, as with the identification request.
    EXPECT_EQ(b.Port(2).sent[0], (Bytes{0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00, 0xCD, 0x02,
                                        0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The restart leaves channel 2 idle and not busy; it starts no operation.
    EXPECT_EQ(b.Channel(2).Op.ChannelState, StateIdle);
    EXPECT_FALSE(b.Channel(2).Op.ChannelBusy);
}

TEST(OperatorCommands, HangupMidOperationEndsAtOnce) {
    CommandBench b({1});
    b.form->Controls.Buttons.SpdBtnBlankChk.click();
    // The hang-up ends the running blank check at once: gauge disabled and red, channel no longer
    // busy, a line logged.
    b.Port(1).Hangup();
    EXPECT_FALSE(b.Gauge(1).enabled());
    EXPECT_FALSE(b.Channel(1).Op.ChannelBusy);
    EXPECT_EQ(b.Lines_().back(), "Channel 1 : unit disconnected");
    EXPECT_EQ(b.Gauge(1).foreColour(), kit::kRed);
    const size_t lines = b.Lines_().size();
    // 1000 ticks, the blank check's time-out, pass with no further line, since the operation
    // already ended.
    for (int i = 0; i < 1000; ++i) b.form->Timer1Timer();
    EXPECT_EQ(b.Lines_().size(), lines) << "no time-out follows";
}

TEST(OperatorCommands, ReceiveErrorDropsTheOperationSilently) {
    CommandBench b({1});
    b.form->SpdBtnEraseClick();
    // A partial frame is buffered first, so the receive error can be seen to clear RxCount.
    b.Port(1).Deliver({0xC0, 0x93});
    // The operation ends with no line and the gauge stays blue; the state keeps StateErase.
    b.form->PortCommReceiveError(ChannelNumber(1), 0x08);
    EXPECT_FALSE(b.Channel(1).Op.ChannelBusy);
    EXPECT_EQ(b.Channel(1).Op.ChannelState, StateErase);
    EXPECT_EQ(b.Channel(1).Link.RxCount, 0);
    EXPECT_EQ(b.Gauge(1).foreColour(), kit::kBlue);
    // 2000 ticks pass beyond erase's time-out of 16 / 5 + 1000 = 1003 on this 16 KB chip, and only
    // the start line is logged.
    for (int i = 0; i < 2000; ++i) b.form->Timer1Timer();
    EXPECT_EQ(b.Lines_().size(), 1u);
    b.form->Controls.Buttons.SpdBtnBlankChk.click();
    // The next command starts normally, so the channel was left idle.
    EXPECT_TRUE(b.Channel(1).Op.ChannelBusy) << "the channel is idle for the next command";
}

}  // namespace
