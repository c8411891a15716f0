// The read-back commands of the window on in-memory ports: what each sends,
// what its unit's replies do to the image, the log and the channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/FormWithPorts.h"
#include "app/ReadAddressForm.h"
#include "protocol/Frame.h"
#include "protocol/OperationState.h"

namespace {

using testing_support::FormWithPorts;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// Channel 1 alone is online unless told otherwise. The constructor clears the log and the boxes
// left by start-up, so each test sees only its own command's output.
struct ReadBench : FormWithPorts {
    explicit ReadBench(std::initializer_list<int> online = {1}) {
        for (int n : online) Channel(n).ChannelOnline = true;
        form->State.Image.ChipSelected = true;
        form->State.ReadBackSizeKB = 18;
        form->Controls.Log.InfoMemo.clear();
        ui.shown.clear();  // start-up's box: no firmware file here
    }
    // The packet of the i-th frame sent on the channel.
    Bytes Sent(int channel, size_t i) {
        const auto& sent = Port(channel).sent;
        // Past the last frame sent there is no packet, and tests use the empty result to show
        // nothing went out.
        if (i >= sent.size()) return {};
        Bytes rx = sent[i];
        uint16_t count = static_cast<uint16_t>(rx.size());
        Bytes packet(16384);
        // DecodeFrame writes into a 16384-byte buffer, which is then cut to the length it reports.
        packet.resize(protocol::DecodeFrame(rx.data(), count, packet.data(), packet.size()).length);
        return packet;
    }
    // The unit answers with the data bytes (one byte: a result code).
    void Answer(int channel, const Bytes& data) {
        // Every reply carries code 0x9B with the data length in bytes 6 and 7, whichever request
        // it answers.
        Bytes packet = {0x9B, 0, 0, 0, 0, 0, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8)};
        packet.insert(packet.end(), data.begin(), data.end());
        // The sum covers every byte so far, with size - 1 as the last index, and is appended
        // little-endian like the sums in sent packets.
        const uint16_t sum = protocol::FrameChecksum(packet.data(), 0, static_cast<uint32_t>(packet.size() - 1));
        packet.push_back(static_cast<uint8_t>(sum));
        packet.push_back(static_cast<uint8_t>(sum >> 8));
        // The buffer is sized by MaxFrameSize, cut to what EncodeFrame wrote, and then delivered
        // by the port to the form as received data.
        Bytes frame(protocol::MaxFrameSize(packet.size()));
        frame.resize(protocol::EncodeFrame(packet.data(), packet.size(), frame.data()));
        Port(channel).Deliver(frame);
    }
    Lines Texts() const {
        Lines out;
        // Drops the 11-character time prefix from lines that have it, so expectations hold only
        // the text.
        for (const std::string& line : Log()) out.push_back(line.rfind("> 14:03:59 ", 0) == 0 ? line.substr(11) : line);
        return out;
    }
    // The parameter sits at bytes 1 and 2, little-endian.
    uint16_t Param(const Bytes& packet) const { return static_cast<uint16_t>(packet[1] | packet[2] << 8); }
};

TEST(ReadChipMemory, EighteenKilobyteChipInFiveRequestsIntoTheImage) {
    ReadBench b;
    b.form->State.Image.FileStart = 0;
    // The image range is 0 to 0x47FF, which is 18 KB.
    b.form->State.Image.FileEnd = 0x47FF;
    // The read takes its size from ReadBackSizeKB. It logs one start line and puts channel 1 in
    // StateReadFlash with a 300-tick timeout.
    b.form->Controls.Menus.ReadChipMemory1.click();
    EXPECT_EQ(b.form->State.Image.FlashSizeKB, 18);
    EXPECT_EQ(b.Texts(), (Lines{"芯片1 ：开始读取芯片数据......"}));
    const protocol::Channel& ch = b.Channel(1);
    EXPECT_EQ(ch.Op.ChannelState, protocol::StateReadFlash);
    EXPECT_EQ(ch.Op.TimeoutTicks, 300);
    // 18 KB is read as five 4 KB blocks, at 0 to 16 KB. Each request goes out only after the
    // previous answer, so frame i is the request for kilobyte 4i.
    for (uint16_t kb : {0, 4, 8, 12, 16}) {
        const Bytes request = b.Sent(1, kb / 4);
        ASSERT_EQ(request.size(), 74u) << kb;
        EXPECT_EQ(request[0], 0x9B);
        EXPECT_EQ(b.Param(request), kb);
        // Each block is filled with 0xA0 plus its kilobyte, so the last block is 0xB0.
        b.Answer(1, Bytes(4096, static_cast<uint8_t>(0xA0 + kb)));
    }
    EXPECT_EQ(b.Port(1).sent.size(), 5u);
    const auto& flash = b.form->State.Buffers.Flash;
    EXPECT_EQ(flash[0], 0xA0);
    EXPECT_EQ(flash[16 * 1024], 0xB0);
    // The last block covers 16 to 20 KB, past the chip's 18.
    EXPECT_EQ(flash[20 * 1024 - 1], 0xB0);
    EXPECT_EQ(flash[20 * 1024], 0xFF) << "the image is the chip's: erased beyond what was read";
    EXPECT_TRUE(b.form->State.Image.ImageLoaded);
    // The job is named as the chip's content from now on.
    EXPECT_EQ(b.form->Controls.Log.ProductEdit.text(), "Chip 1 read-back");
    EXPECT_EQ(b.form->Controls.Status.StatusBar1.panels()[2].text, "Chip 1 read-back");
    EXPECT_FALSE(b.form->State.Image.FileLoaded);
    EXPECT_EQ(b.form->Warnings.Shown(), "image read from chip 1");
    EXPECT_FALSE(ch.Op.ChannelBusy);
    EXPECT_EQ(b.Gauge(ch.Number.Value()).foreColour(), kit::kBlue);
    EXPECT_EQ(b.Gauge(ch.Number.Value()).progress(), b.Gauge(ch.Number.Value()).maxValue());
    const Lines texts = b.Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], "芯片 ：Main Flash读取成功!");
    // 0x480 rows of 16 bytes span 0x4800 bytes, from FileStart to FileEnd.
    EXPECT_EQ(b.form->FlashView.rows(), 0x480u);  // the view over FileStart..FileEnd
    EXPECT_EQ(b.form->FlashView.CellText(1, 1), "A0");
}

TEST(ReadChipMemory, RefusalsAndAFailingBlock) {
    // With channel 1 offline, nothing is sent on any port, not even on the online channel 2.
    ReadBench none({2});
    none.form->Controls.Menus.ReadChipMemory1.click();
    EXPECT_EQ(none.ui.texts("information"), (Lines{"请连接好设备！"}));
    EXPECT_TRUE(none.Port(1).sent.empty());
    EXPECT_TRUE(none.Port(2).sent.empty());

    ReadBench noChip;
    noChip.form->State.Image.ChipSelected = false;
    noChip.form->Controls.Menus.ReadChipMemory1.click();
    EXPECT_EQ(noChip.ui.texts("information"), (Lines{"请选择并确认芯片型号！"}));
    EXPECT_TRUE(noChip.Port(1).sent.empty());

    // A busy channel refuses both the Flash read and the OTP read with the same box an offline one
    // gets.
    ReadBench busy;
    busy.Channel(1).Op.ChannelBusy = true;
    busy.form->Controls.Menus.ReadChipMemory1.click();
    busy.form->Controls.Menus.ReadOTPMemory1.click();
    EXPECT_EQ(busy.ui.texts("information"), (Lines{"请连接好设备！", "请连接好设备！"}));
    EXPECT_TRUE(busy.Port(1).sent.empty());

    ReadBench b;
    b.form->Controls.Menus.ReadChipMemory1.click();
    // The first block arrives, then a single-byte reply 0x13 acts as a result code that ends the
    // read.
    b.Answer(1, Bytes(4096, 0x11));
    b.Answer(1, {0x13});
    EXPECT_EQ(b.Port(1).sent.size(), 2u);
    const Lines texts = b.Texts();
    EXPECT_EQ(texts[texts.size() - 2], "芯片1 ：芯片已被读保护！");
    EXPECT_EQ(texts.back(), "芯片1 ：read-back incomplete, the image is unchanged");
    EXPECT_EQ(b.Gauge(1).foreColour(), kit::kRed);
    // The read stops after two requests, with ImageLoaded false and the gauge red.
    EXPECT_FALSE(b.form->State.Image.ImageLoaded);
    EXPECT_EQ(b.form->State.Buffers.Flash[4095], 0x00) << "no block of a failed read reaches the image";
}

// A unit that falls silent half-way: the image and the job stay as they
// were, and the next programming sends the loaded image.
TEST(ReadChipMemory, ATimeOutHalfWayLeavesTheImageForTheNextRun) {
    ReadBench b;
    auto& m = *b.form;
    // A loaded 18 KB image of 0x5A named app.hex, which the interrupted read must leave as it is.
    m.State.Image.ImageLoaded = true;
    m.State.Image.FlashSizeKB = 18;
    m.State.Image.FlashEnd = 18 * 1024 - 1;
    m.SetImageName("app.hex");
    std::fill(m.State.Buffers.Flash.begin(), m.State.Buffers.Flash.begin() + 18 * 1024, 0x5A);
    m.Controls.Menus.ReadChipMemory1.click();
    b.Answer(1, Bytes(4096, 0x11));
    b.Answer(1, Bytes(4096, 0x22));
    // The timer ticks until the channel stops being busy. The bound of 400 makes a timeout that
    // never fires fail the ASSERT instead of looping.
    for (int tick = 0; tick < 400 && b.Channel(1).Op.ChannelBusy; ++tick) m.Timer1Timer();
    ASSERT_FALSE(b.Channel(1).Op.ChannelBusy);
    EXPECT_EQ(b.Texts().back(), "芯片1 ：read-back incomplete, the image is unchanged");
    EXPECT_EQ(m.Controls.Log.ProductEdit.text(), "app.hex");
    EXPECT_EQ(m.State.ImageName, "app.hex");
    EXPECT_TRUE(std::all_of(m.State.Buffers.Flash.begin(), m.State.Buffers.Flash.begin() + 18 * 1024,
                            [](uint8_t byte) { return byte == 0x5A; }));

    // The programming command's first frame is the one right after the read's requests.
    const size_t before = b.Port(1).sent.size();
    m.Controls.Buttons.SpdBtnProg.click();
    const Bytes program = b.Sent(1, before);
    // The image block starts after 8 header bytes and 64 more. All 0x5A there means neither
    // answered block reached the image.
    ASSERT_GE(program.size(), 8u + 64 + 4096);
    EXPECT_EQ(program[0], 0x95);
    EXPECT_TRUE(std::all_of(program.begin() + 8 + 64, program.begin() + 8 + 64 + 4096,
                            [](uint8_t byte) { return byte == 0x5A; }));
}

TEST(ReadChipId, IdleOnlineChannelsReadAndLogTheirIdentifier) {
    ReadBench b({1, 3});
    // Channel 3 is online but busy, so it is skipped without a box while channel 1 reads.
    b.Channel(3).Op.ChannelBusy = true;
    b.form->Controls.Menus.ReadChipID1.click();
    EXPECT_TRUE(b.ui.shown.empty());
    EXPECT_TRUE(b.Port(3).sent.empty());
    const Bytes request = b.Sent(1, 0);
    ASSERT_FALSE(request.empty());
    EXPECT_EQ(request[0], 0x93);
    EXPECT_EQ(b.Param(request), 0x3C);
    EXPECT_EQ(b.Texts(), (Lines{"芯片1 ：读取芯片......"}));

    // Twelve bytes come back as the identifier, printed in hex with a trailing space and kept in
    // ChipIds[0].
    b.Answer(1, {0x41, 0x0A, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF});
    EXPECT_EQ(b.Texts().back(), "芯片1 ：UID=41 0A 00 01 02 03 04 05 06 07 08 FF ");
    EXPECT_EQ(b.form->ChipIds[0], "41 0A 00 01 02 03 04 05 06 07 08 FF ");
    EXPECT_EQ(b.Gauge(1).foreColour(), kit::kBlue);

    ReadBench six;
    six.form->Controls.Menus.ReadChipID1.click();
    // A one-byte reply is a result code. Here 0x06 ends the ID read red and is stored in
    // ResultCode.
    six.Answer(1, {0x06});
    EXPECT_EQ(six.Gauge(1).foreColour(), kit::kRed);
    EXPECT_EQ(six.Channel(1).Op.ResultCode, 0x06);

    ReadBench nobody({});
    nobody.form->Controls.Menus.ReadChipID1.click();
    EXPECT_EQ(nobody.ui.texts("information"), (Lines{"请连接好设备！"}));
}

// The operator types into the dialog and presses OK (or closes it).
std::function<kit::ModalResult(kit::DialogModel&)> TypeRange(std::string address, std::string length, bool ok = true) {
    // The script fills both edits, then either returns Cancel without touching the buttons or
    // clicks OK and returns whatever the click set.
    return [=](kit::DialogModel& dialog) {
        // The reference cast throws std::bad_cast if some other dialog comes up.
        auto& form = dynamic_cast<app::TSetAddressForm&>(dialog);
        form.EditAddr.setText(address);
        form.SpinEditRD.setText(length);
        if (!ok) return kit::ModalResult::Cancel;
        form.BitBtnOK.click();
        return form.ModalResult;
    };
}

TEST(ReadAddress, DialogRangeIsSentAndTheDumpPrinted) {
    ReadBench b;
    // The dialog is shown but cancelled, so nothing is read.
    b.ui.modalScript.push_back(TypeRange("0x1234", "5000", false));
    b.form->Controls.Menus.ReadAddress1.click();
    EXPECT_EQ(b.ui.texts("modal"), (Lines{"TSetAddressForm"}));
    EXPECT_TRUE(b.Port(1).sent.empty());  // never confirmed: nothing to read

    b.ui.modalScript.push_back(TypeRange("0x1234", "5000"));
    b.form->Controls.Menus.ReadAddress1.click();
    // The address is rounded down to a multiple of 16, so 0x1234 becomes 0x1230, and the length of
    // 5000 is cut to 4096.
    EXPECT_EQ(b.form->ReadBack.ReadBackAddress, 0x1230u);
    EXPECT_EQ(b.form->ReadBack.ReadBackLength, 4096);
    const Bytes request = b.Sent(1, 0);
    ASSERT_EQ(request.size(), 74u);
    EXPECT_EQ(request[0], 0x93);
    EXPECT_EQ(b.Param(request), 0x79);
    // 0x1230 is sent as four little-endian bytes, then 4096 as 0x00 0x10.
    EXPECT_EQ(Bytes(request.begin() + 8 + 48, request.begin() + 8 + 54), (Bytes{0x30, 0x12, 0x00, 0x00, 0x00, 0x10}));
    EXPECT_EQ(b.Gauge(1).maxValue(), 500);
    EXPECT_EQ(b.Gauge(1).progress(), 250);
    EXPECT_TRUE(b.Texts().empty());  // no start line

    b.ui.modalScript.push_back(TypeRange("0x1000", "32"));
    // The first read is never answered, so the channel is freed by hand before the second.
    b.Channel(1).Op.ChannelBusy = false;
    b.form->Controls.Menus.ReadAddress1.click();
    Bytes dump(32);
    for (size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<uint8_t>(i);
    // The 32 bytes come back as two dump lines of 16, each led by its address in eight hex digits.
    b.Answer(1, dump);
    const Lines texts = b.Texts();
    // Exactly the 32 bytes asked for: no third line of what follows them in the buffer.
    EXPECT_EQ(texts, (Lines{"0x00001000 : 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ",
                            "0x00001010 : 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "}));
    EXPECT_EQ(b.Gauge(1).foreColour(), kit::kBlue);
}

TEST(ReadAddress, RefusedUnlessChannelOneIsOnlineAndIdle) {
    ReadBench offline({2});
    offline.form->Controls.Menus.ReadAddress1.click();
    ReadBench busy;
    busy.Channel(1).Op.ChannelBusy = true;
    busy.form->Controls.Menus.ReadAddress1.click();
    // Both refusals look alike: a box, no dialog and nothing sent.
    for (ReadBench* b : {&offline, &busy}) {
        EXPECT_EQ(b->ui.texts("information"), (Lines{"请连接好设备！"}));
        EXPECT_TRUE(b->ui.texts("modal").empty());
        EXPECT_TRUE(b->Port(1).sent.empty());
    }
}

TEST(ReadOtp, DataGoesIntoTheDataMemoryAndIsShown) {
    ReadBench b;
    b.form->State.Image.DataSize = 528;
    b.form->Controls.Menus.ReadOTPMemory1.click();
    const Bytes request = b.Sent(1, 0);
    ASSERT_FALSE(request.empty());
    EXPECT_EQ(request[0], 0x9D);
    EXPECT_EQ(b.Param(request), 0);
    EXPECT_EQ(b.Channel(1).Op.ChannelState, protocol::StateReadOtp);
    // The 528 bytes land in the data memory, the channel is freed and the EEP tab is shown.
    b.Answer(1, Bytes(528, 0x5C));
    EXPECT_EQ(b.form->State.Buffers.Data[527], 0x5C);
    EXPECT_FALSE(b.Channel(1).Op.ChannelBusy);
    EXPECT_EQ(b.Gauge(1).foreColour(), kit::kBlue);
    EXPECT_TRUE(b.form->Controls.Views.TabSheetEEP.tabVisible());
    const Lines texts = b.Texts();
    // Four lines in all: the start, the success and the CRC sum are checked, and the fourth is
    // not.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "芯片1 ：读取芯片OTP数据......");
    EXPECT_EQ(texts[1], "芯片1 ：OTP数据读取成功!");
    EXPECT_EQ(texts[2].rfind("OTP Data CRC  Sum = ", 0), 0u);
}

TEST(ReadOptionBytes, ZeroAndSixEndWellOthersFail) {
    // Both 0 and 6 end an option-byte read blue, while 0x13 ends it red. Every case frees the
    // channel.
    for (const uint8_t code : {0x00, 0x06, 0x13}) {
        ReadBench b;
        b.form->Controls.Menus.ReadOptionByte1.click();
        b.Answer(1, {code});
        EXPECT_FALSE(b.Channel(1).Op.ChannelBusy);
        EXPECT_EQ(b.Gauge(1).foreColour(), code == 0x13 ? kit::kRed : kit::kBlue) << int(code);
    }
}

}  // namespace
