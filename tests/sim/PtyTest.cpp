// The simulator in-process, spoken to over its real pseudo-terminals.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "PtyClient.h"
#include "SimTestPackets.h"
#include "protocol/Frame.h"
#include "sim/ControlCommands.h"
#include "sim/Simulator.h"

namespace {

using simtest::Bytes;
using simtest::PtyClient;
using namespace std::chrono_literals;

// Encodes a packet into wire bytes. The buffer starts at the largest size EncodeFrame can need for
// this packet and is cut to the count EncodeFrame reports, so any escaped delimiter bytes are
// included.
Bytes Frame(const Bytes& packet) {
    Bytes wire(protocol::MaxFrameSize(packet.size()));
    wire.resize(protocol::EncodeFrame(packet.data(), packet.size(), wire.data()));
    return wire;
}

// The decoded packet of the first frame in wire bytes.
Bytes Decode(Bytes wire) {
    // The count is held in 16 bits. The 16384-byte packet buffer holds the largest reply these
    // tests read, which is 4106 bytes.
    uint16_t count = static_cast<uint16_t>(wire.size());
    Bytes packet(16384);
    const auto d = protocol::DecodeFrame(wire.data(), count, packet.data(), packet.size());
    // Any nonzero status gives an empty result, which the tests then see as an empty reply or a
    // size mismatch.
    if (d.status != 0) return {};
    packet.resize(d.length);
    return packet;
}

std::string Control(sim::Simulator& s, const std::string& line) { return sim::ExecuteControl(s, line).text; }

class SimulatorPty : public ::testing::Test {
protected:
    // Two units are set up, so ports 0 and 1 both exist. Start runs before any test opens a port
    // path.
    void SetUp() override {
        sim::SimulatorOptions options;
        options.units = 2;
        simulator = std::make_unique<sim::Simulator>(options);
        simulator->Start();
    }
    std::string Port(int unit) { return simulator->PortPath(unit).string(); }
    std::unique_ptr<sim::Simulator> simulator;
};

TEST_F(SimulatorPty, IdentificationReplyIsByteExact) {
    PtyClient port(Port(1));
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(port.Send(simtest::IdentifyRequest()));
    // The expected wire begins with the opening delimiter, ten packet bytes and thirteen zeros, so
    // the text starts at packet offset 22. The text is then padded with zeros to 51 bytes, plus
    // seven more zeros: 23 + 18 + 40 = 81 bytes.
    Bytes expected = {0xC0, 0xA3, 0xA5, 0x35, 0x02, 0x00, 0x00, 0x48, 0x00, 0x01};
    expected.resize(expected.size() + 13, 0);
    const std::string text = "Rombex200ZOZ V2.14";
    expected.insert(expected.end(), text.begin(), text.end());
    expected.resize(expected.size() + (51 - text.size()) + 7, 0);
    // Two more packet bytes make the decoded packet 82 bytes long. They are followed by the
    // closing delimiter and the five trailing 0xFF bytes that ReadReply waits for.
    const Bytes tail = {0xC3, 0x6D, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(port.ReadReply(), expected);
}

TEST_F(SimulatorPty, ResultRepliesAreByteExact) {
    PtyClient port(Port(0));
    // Sends sub-command 5 with a bare header. The 18-byte wire reply is an 11-byte packet that
    // echoes the code, the parameter and the selectors, then gives a length of one and result
    // 0x06.
    ASSERT_TRUE(port.Send(Frame(simtest::Packet(0x93, 5, simtest::Header()))));
    EXPECT_EQ(port.ReadReply(), (Bytes{0xC0, 0x93, 0x05, 0x00, 0x1C, 0x10, 0x00, 0x01, 0x00, 0x06, 0xE6, 0x14, 0xC0,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // A 4096-byte block of 0xFF sent under code 0xA3 is answered with result 0x00 rather than
    // 0x06.
    ASSERT_TRUE(port.Send(Frame(simtest::Packet(0xA3, 0, Bytes(4096, 0xFF)))));
    EXPECT_EQ(port.ReadReply(), (Bytes{0xC0, 0xA3, 0x00, 0x00, 0x1C, 0x10, 0x00, 0x01, 0x00, 0x00, 0x1C, 0x44, 0xC0,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(SimulatorPty, BlocksTravelWholeAndSplitFramesAreJoined) {
    PtyClient port(Port(0));
    Bytes block(4096);
    // Byte i holds i modulo 256, so every value appears sixteen times, the delimiter and escape
    // bytes included.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);  // holds C0 and DB: escaped
    Bytes data = simtest::Header();
    data.insert(data.end(), block.begin(), block.end());
    // Parameter 12 with the top bit set means the block at 12 KB, flagged as the last block of a
    // 16 KB chip.
    const Bytes program = Frame(simtest::Packet(0x95, 0x8000 | 12, data));
    // The frame goes out in two halves 20 ms apart, so the unit must join the pieces before it
    // decodes them.
    const size_t half = program.size() / 2;
    ASSERT_TRUE(port.Send(Bytes(program.begin(), program.begin() + static_cast<long>(half))));
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(port.Send(Bytes(program.begin() + static_cast<long>(half), program.end())));
    // Offset 8 is the first data byte, which holds the one-byte result.
    EXPECT_EQ(Decode(port.ReadReply())[8], 0x06);

    ASSERT_TRUE(port.Send(Frame(simtest::Packet(0x9B, 12, simtest::Header()))));
    const Bytes reply = Decode(port.ReadReply());
    // The reply is 8 header bytes, 4096 data bytes and 2 checksum bytes.
    ASSERT_EQ(reply.size(), 4106u);
    EXPECT_EQ(Bytes(reply.begin() + 8, reply.end() - 2), block);
    // Checks that the block landed in the chip's Flash at 12 KB, not only in the reply.
    simulator->Inspect(0, [&](const sim::Unit& unit) {
        EXPECT_EQ(Bytes(unit.Chip()->Flash().begin() + 12 * 1024, unit.Chip()->Flash().begin() + 16 * 1024), block);
    });
}

TEST_F(SimulatorPty, ReopeningThePortStartsAFreshSession) {
    // Delays the identification reply by 400 ms, which is long enough to close the port while the
    // reply is pending.
    ASSERT_EQ(Control(*simulator, "fault 0 delay=400 ident"), "ok");
    {
        PtyClient port(Port(0));
        ASSERT_TRUE(port.Send(simtest::IdentifyRequest()));
        const auto end = std::chrono::steady_clock::now() + 3s;
        // Waits until the unit has counted the request, so the close below comes after the request
        // is taken and before the delayed reply.
        while (simulator->Status(0)->unitStatus.frames == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(simulator->Status(0)->unitStatus.frames, 1u);
    }  // closed (and purged) before the late reply
    PtyClient port(Port(0));
    // 600 ms outlasts the 400 ms delay, so any reply carried over from the first session would
    // show up here.
    EXPECT_TRUE(port.ReadFor(600ms).empty());  // the old session's reply is dropped
    // Clears the delay fault so the next identification is answered at once.
    ASSERT_EQ(Control(*simulator, "clear 0"), "ok");
    ASSERT_TRUE(port.Send(simtest::IdentifyRequest()));
    EXPECT_EQ(Decode(port.ReadReply()).size(), 82u);
}

TEST_F(SimulatorPty, UnplugHangsUpAndPlugComesBack) {
    PtyClient port(Port(1));
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(Control(*simulator, "unplug 1"), "ok");
    EXPECT_TRUE(port.WaitHangup());
    // symlink_status looks at the link itself, so this checks that the link is gone, not only its
    // target.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Port(1))));
    EXPECT_EQ(Control(*simulator, "unplug 1"), "error: unit 1 is not plugged in");
    EXPECT_EQ(Control(*simulator, "plug 1"), "ok");
    PtyClient again(Port(1));
    ASSERT_TRUE(again.Send(simtest::IdentifyRequest()));
    EXPECT_EQ(Decode(again.ReadReply()).size(), 82u);
}

TEST_F(SimulatorPty, HangupFaultClosesThePortOnTheCommand) {
    // Arms a hangup for code 0x93 with parameter 3. Sending exactly that command makes the unit
    // hang up, and the unit then reports itself unplugged.
    ASSERT_EQ(Control(*simulator, "fault 0 hangup 0x93:3"), "ok");
    PtyClient port(Port(0));
    ASSERT_TRUE(port.Send(Frame(simtest::Packet(0x93, 3, simtest::Header()))));
    EXPECT_TRUE(port.WaitHangup());
    EXPECT_FALSE(simulator->Status(0)->plugged);
}

TEST_F(SimulatorPty, InsertedChipIsProgrammedWithReportFrames) {
    PtyClient port(Port(0));
    // Returns the result byte for an 11-byte reply and -1 for anything else, including an empty
    // decode.
    const auto result = [&](const Bytes& packet) {
        port.Send(Frame(packet));
        const Bytes reply = Decode(port.ReadReply());
        return reply.size() == 11 ? reply[8] : -1;
    };
    ASSERT_EQ(result(simtest::Packet(0xA3, 0, Bytes(4096, 0xFF))), 0);
    ASSERT_EQ(result(simtest::ConfigPacket(simtest::ConfigBlock())), 0);
    // Four 4 KB blocks at 0, 4, 8 and 12 KB fill the 16 KB image.
    for (uint16_t kb = 0; kb < 16; kb += 4) ASSERT_EQ(result(simtest::Packet(0x55, kb, Bytes(4096, 0x42))), 0);
    EXPECT_NE(Control(*simulator, "status 0").find("download=ready"), std::string::npos);
    // Removing and then inserting the chip starts the unit's own programming run, whose report
    // frames arrive without any request.
    ASSERT_EQ(Control(*simulator, "remove 0"), "ok");
    ASSERT_EQ(Control(*simulator, "insert 0"), "ok");

    std::vector<int> steps;
    Bytes wire;
    const auto end = std::chrono::steady_clock::now() + 3s;
    // Reads in 100 ms slices until the final step 0xF0 has been seen or 3 s have passed.
    while ((steps.empty() || steps.back() != 0xF0) && std::chrono::steady_clock::now() < end) {
        const Bytes more = port.ReadFor(100ms);
        wire.insert(wire.end(), more.begin(), more.end());
        // FrameComplete and DecodeFrame both get count, and wire is cut to count afterwards. The
        // inner loop only ends if decoding lowers count as frames are taken off.
        uint16_t count = static_cast<uint16_t>(wire.size());
        uint8_t packet[64];
        while (protocol::FrameComplete(wire.data(), count)) {
            const auto d = protocol::DecodeFrame(wire.data(), count, packet, sizeof packet);
            if (d.status != 0) break;
            uint8_t sum = 0;
            // The first eight bytes of each report add up to zero modulo 256.
            for (size_t i = 0; i < 8; ++i) sum = static_cast<uint8_t>(sum + packet[i]);
            EXPECT_EQ(sum, 0);
            steps.push_back(packet[1]);
        }
        wire.resize(count);
    }
    // This is the blank-chip run: steps 0x10 and 0x20, four 0x40 block reports, then 0x70 and the
    // final 0xF0.
    EXPECT_EQ(steps, (std::vector<int>{0x10, 0x20, 0x40, 0x40, 0x40, 0x40, 0x70, 0xF0}));
    EXPECT_NE(Control(*simulator, "status 0").find("good=1 failed=0"), std::string::npos);
}

TEST_F(SimulatorPty, StopRemovesTheLinksAndTheFolder) {
    const auto dir = simulator->Dir();
    // Each unit's port is a link in the simulator's folder, named ttyRBX followed by the unit
    // number.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "ttyRBX0"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "ttyRBX1"));
    simulator->Stop();
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST(SimulatorLineRate, RepliesTakeTheLineTime) {
    sim::SimulatorOptions options;
    options.units = 1;
    options.lineRate = true;
    // RealUnit times with lineRate on make the simulator pace the bytes like the real line, so the
    // read below is given 5000 ms.
    options.times = sim::DeviceTimes::RealUnit();
    sim::Simulator simulator(options);
    simulator.Start();
    PtyClient port(simulator.PortPath(0).string());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(port.Send(Frame(simtest::Packet(0x9B, 0, simtest::Header()))));
    const Bytes reply = Decode(port.ReadReply(5000ms));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(reply.size(), 4106u);
    // 4,117 bytes at 11 us leave no sooner than 45 ms after the request.
    EXPECT_GE(took, 45ms);
}

// A unit with a turnaround loses what arrives within it, and listens again
// after it.
TEST(SimulatorTurnaround, ACommandWithinThePauseIsLostOneAfterItIsAnswered) {
    sim::SimulatorOptions options;
    options.units = 1;
    // The unit ignores input for 300 ms after each reply.
    options.turnaround = 300ms;
    sim::Simulator simulator(options);
    simulator.Start();
    PtyClient port(simulator.PortPath(0).string());
    ASSERT_TRUE(port.Send(simtest::IdentifyRequest()));
    ASSERT_FALSE(Decode(port.ReadReply(5000ms)).empty());
    ASSERT_TRUE(port.Send(simtest::IdentifyRequest()));  // at once: within the pause
    // 400 ms covers the rest of the pause and any late reply, and by the time it ends the pause is
    // over for the next send.
    EXPECT_TRUE(port.ReadFor(400ms).empty());
    // Every byte of the second request is counted as lost.
    EXPECT_EQ(simulator.Status(0)->lostBytes, simtest::IdentifyRequest().size());
    ASSERT_TRUE(port.Send(simtest::IdentifyRequest()));  // the pause is over
    EXPECT_FALSE(Decode(port.ReadReply(5000ms)).empty());
    EXPECT_NE(Control(simulator, "status 0").find(" lost=10"), std::string::npos);
}

}  // namespace
