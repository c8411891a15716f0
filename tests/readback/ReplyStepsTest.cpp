// The read-back reply steps on hand-made reply packets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readback/ReplySteps.h"

namespace {

using Bytes = std::vector<uint8_t>;
using readback::Reply;
using readback::StepOutcome;
using Kind = StepOutcome::Kind;

// Each ReplyBuffer fills this many bytes, so a step that reads past the reply's length finds stale
// filler rather than running off the vector.
constexpr size_t kPacketBufferSize = 16384;  // the channel's packet buffer

// A packet buffer holding a reply with the given data bytes: header (code,
// parameter, selectors, data length at 6..7), the data from offset 8, and
// two checksum bytes. The rest of the buffer holds `stale`.
struct ReplyBuffer {
    Bytes packet = Bytes(kPacketBufferSize, 0xEE);
    size_t length = 0;

    // The filler is written first and then overwritten from the front. The data length goes in low
    // byte first (for 4096 bytes, 0x00 at 6 and 0x10 at 7), and length counts header, data and
    // checksum, e.g. 8 + 4096 + 2 = 4106.
    explicit ReplyBuffer(const Bytes& data, uint8_t stale = 0xEE) {
        std::fill(packet.begin(), packet.end(), stale);
        packet[0] = 0x9B;
        packet[1] = packet[2] = packet[3] = packet[4] = packet[5] = 0;
        packet[6] = static_cast<uint8_t>(data.size());
        packet[7] = static_cast<uint8_t>(data.size() >> 8);
        std::copy(data.begin(), data.end(), packet.begin() + 8);
        length = 8 + data.size() + 2;
        packet[length - 2] = 0x5A;
        packet[length - 1] = 0xA5;
    }
    // The result code is kept apart from the packet, so one packet can be handed to a step with
    // success or with any failure code.
    Reply With(uint8_t result) const { return {result, packet, length}; }
};

Bytes Block(uint8_t fill) { return Bytes(4096, fill); }

// The expected outcome of every failing step: Fail with the given code, and no log line or plain
// lines.
StepOutcome Failed(uint8_t code) { return {Kind::Fail, code, {}, {}}; }

// The counter counts kilobytes: each 4096-byte block adds 4, so with total 18 the fifth block
// brings it to 20, which is at least 18, and the step reports success instead of asking for the
// next block.
TEST(FlashBlockStep, EighteenKilobyteChipInFiveRequests) {
    std::vector<uint8_t> image(64 * 1024, 0xFF);
    uint16_t counter = 0;
    const uint16_t total = 18;
    const uint16_t expected[] = {4, 8, 12, 16, 20};
    for (int block = 0; block < 5; ++block) {
        const ReplyBuffer reply(Block(static_cast<uint8_t>(0x10 + block)));
        const StepOutcome out = readback::FlashBlockStep(reply.With(0), image, counter, total);
        EXPECT_EQ(counter, expected[block]);
        if (block < 4) {
            EXPECT_EQ(out, (StepOutcome{Kind::ReadNext, 0, {}, {}})) << block;
        } else {
            EXPECT_EQ(out, (StepOutcome{Kind::Succeed, 0, "芯片 ：Main Flash读取成功!", {}}));
        }
    }
    // Block n lands at offset n * 4096, and both its first and last byte carry that block's fill.
    for (int block = 0; block < 5; ++block) {
        EXPECT_EQ(image[block * 4096], 0x10 + block);
        EXPECT_EQ(image[block * 4096 + 4095], 0x10 + block);
    }
    EXPECT_EQ(image[20 * 1024], 0xFF);  // the last block fills up to 20 KB, no further
}

// A failure must leave both the counter and the image unchanged. The code is the reply's result,
// except where a reply succeeds without a full 4096-byte block; that gives 0x2A. Result 6 fails
// here, unlike in the address dump.
TEST(FlashBlockStep, FailuresLeaveImageAndCounterAsTheyWere) {
    struct Case {
        const char* what;
        ReplyBuffer reply;
        uint8_t result;
        uint8_t code;
    };
    const Case cases[] = {
        {"unit error", ReplyBuffer({0x15}), 0x15, 0x15},
        {"result 6 is no data", ReplyBuffer({0x06}), 0x06, 0x06},
        {"checksum error", ReplyBuffer(Block(0x33)), 0x23, 0x23},
        // A result-only success carries no block: the stale buffer must not
        // be taken for the chip's bytes.
        {"bare success", ReplyBuffer({0x00}, 0x77), 0x00, 0x2A},
        {"short block", ReplyBuffer(Bytes(4095, 0x44)), 0x00, 0x2A},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image(32 * 1024, 0xFF);
        uint16_t counter = 8;
        EXPECT_EQ(readback::FlashBlockStep(c.reply.With(c.result), image, counter, 32), Failed(c.code)) << c.what;
        EXPECT_EQ(counter, 8) << c.what;
        EXPECT_EQ(std::count(image.begin(), image.end(), 0xFF), 32 * 1024) << c.what;
    }
}

// Counter 6 with an 8 KB image: the block starts at 6144 and only the 2048 bytes that fit are
// written, and the counter becomes 10, below 12, so ReadNext. The next call starts at 10 KB,
// wholly past the image, writes nothing, and reaches 14, so Succeed.
TEST(FlashBlockStep, StaysInsideTheImageAndNeverWrapsTheCounter) {
    std::vector<uint8_t> image(8 * 1024, 0xFF);
    std::vector<uint8_t> guard(image.begin(), image.end());
    uint16_t counter = 6;  // the block reaches 2 KB past the image's end
    const ReplyBuffer reply(Block(0x42));
    EXPECT_EQ(readback::FlashBlockStep(reply.With(0), image, counter, 12).Next, Kind::ReadNext);
    EXPECT_EQ(image[6 * 1024], 0x42);
    EXPECT_EQ(image.back(), 0x42);
    EXPECT_EQ(readback::FlashBlockStep(reply.With(0), image, counter, 12).Next, Kind::Succeed);  // wholly outside

    // 65532 + 4 would wrap a 16-bit counter to 0; the expected 65535 requires the step to stop at
    // the top instead, which still meets a total of 65535.
    uint16_t top = 65532;
    EXPECT_EQ(readback::FlashBlockStep(reply.With(0), image, top, 65535).Next, Kind::Succeed);
    EXPECT_EQ(top, 65535);
}

// The UID line gives each of the 12 bytes as two upper-case hex digits and a space, after the chip
// number. An 11-byte reply gives 0x2A, and result 6 is a failure in this step.
TEST(ChipIdStep, UidLineAndFailures) {
    const Bytes uid = {0x41, 0x0A, 0x00, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    const ReplyBuffer reply(uid);
    EXPECT_EQ(readback::ChipIdStep(reply.With(0), 3),
              (StepOutcome{Kind::Succeed, 0, "芯片3 ：UID=41 0A 00 FF 12 34 56 78 9A BC DE F0 ", {}}));
    EXPECT_EQ(readback::ChipIdStep(ReplyBuffer({0x06}).With(0x06), 1), Failed(0x06));
    EXPECT_EQ(readback::ChipIdStep(ReplyBuffer({0x10}).With(0x10), 1), Failed(0x10));
    EXPECT_EQ(readback::ChipIdStep(ReplyBuffer(Bytes(11, 0x41)).With(0), 1), Failed(0x2A));
}

// The reply holds 48 bytes, but only the 32 asked for are dumped, 16 per line, each line led by
// its address in eight hex digits.
TEST(AddressDumpStep, ExactlyTheBytesAskedForWithoutTime) {
    Bytes data(48);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    const ReplyBuffer reply(data, 0xEE);
    const StepOutcome out = readback::AddressDumpStep(reply.With(0), 0x1000, 32);
    EXPECT_EQ(out.Next, Kind::Succeed);
    EXPECT_EQ(out.LogLine, "");
    // Two lines for 32 bytes: nothing after them (before, a third line showed the buffer beyond).
    EXPECT_EQ(out.PlainLines,
              (std::vector<std::string>{"0x00001000 : 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ",
                                        "0x00001010 : 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "}));
    // A length that is no multiple of 16 ends on a short line.
    EXPECT_EQ(readback::AddressDumpStep(reply.With(0), 0xFFFFFFF0u, 20).PlainLines,
              (std::vector<std::string>{"0xFFFFFFF0 : 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ",
                                        "0x00000000 : 10 11 12 13 "}));  // the address wraps as 32 bits
    // 4096 bytes give 4096 / 16 = 256 full lines.
    EXPECT_EQ(readback::AddressDumpLines(Bytes(4096), 0).size(), 256u);

    // Result 6 carries no memory: success, nothing printed.
    const StepOutcome done = readback::AddressDumpStep(ReplyBuffer({0x06}).With(0x06), 0x1000, 32);
    EXPECT_EQ(done.Next, Kind::Succeed);
    EXPECT_TRUE(done.PlainLines.empty());

    EXPECT_EQ(readback::AddressDumpStep(ReplyBuffer({0x15}).With(0x15), 0x1000, 32), Failed(0x15));
}

// 20 data bytes cannot cover the 64 asked for, so the step returns 0x2A rather than filling the
// rest from the buffer.
TEST(AddressDumpStep, AShortReplyFailsInsteadOfShowingTheBuffer) {
    EXPECT_EQ(readback::AddressDumpStep(ReplyBuffer(Bytes(20, 0xAB)).With(0), 0x2000, 64), Failed(0x2A));
}

// Only the result byte is passed: 0 and 6 both count as success, and any other code fails with
// itself.
TEST(OptionByteStep, ZeroAndSixSucceed) {
    EXPECT_EQ(readback::OptionByteStep(0x00).Next, Kind::Succeed);
    EXPECT_EQ(readback::OptionByteStep(0x06).Next, Kind::Succeed);
    EXPECT_EQ(readback::OptionByteStep(0x13), Failed(0x13));
}

// The 528 bytes go to the front of the data memory, and the rest keeps its zeros.
TEST(OtpReadStep, DataIntoTheDataMemory) {
    std::vector<uint8_t> data(4096, 0x00);
    EXPECT_EQ(readback::OtpReadStep(ReplyBuffer(Bytes(528, 0x3C)).With(0), data, 1),
              (StepOutcome{Kind::Succeed, 0, "芯片1 ：OTP数据读取成功!", {}}));
    EXPECT_EQ(data[527], 0x3C);
    EXPECT_EQ(data[528], 0x00);

    // 5000 bytes are more than the 4096-byte destination, so the copy stops at the destination's
    // size.
    EXPECT_EQ(readback::OtpReadStep(ReplyBuffer(Bytes(5000, 0x77)).With(0), data, 1).Next, Kind::Succeed);
    EXPECT_EQ(data[4095], 0x77);  // as much as the buffer holds

    std::vector<uint8_t> untouched(4096, 0x00);
    // A one-byte payload is no OTP data and gives 0x2A; neither failure writes to the destination.
    EXPECT_EQ(readback::OtpReadStep(ReplyBuffer({0x00}).With(0), untouched, 2), Failed(0x2A));
    EXPECT_EQ(readback::OtpReadStep(ReplyBuffer({0x15}).With(0x15), untouched, 2), Failed(0x15));
    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), 0), 4096);
}

// Data runs from offset 8 up to the two checksum bytes, and is bounded by the buffer: 12 − 8 − 2 =
// 2. Length 9 leaves nothing between header and checksum, and length 4000 over a 12-byte buffer
// still gives 2.
TEST(Reply, DataIsBoundedByLengthAndBuffer) {
    const Bytes packet(12, 0x11);
    EXPECT_EQ((Reply{0, packet, 12}).Data().size(), 2u);
    EXPECT_EQ((Reply{0, packet, 9}).Data().size(), 0u);
    EXPECT_EQ((Reply{0, packet, 4000}).Data().size(), 2u);
}

}  // namespace
