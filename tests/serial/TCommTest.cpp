#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "SerialFixture.h"
#include "serial/ReadThread.h"
#include "support/TempDir.h"

namespace {

using namespace serial_test;
using serial::ECommsError;
using serial::TComm;

std::string openError(serial::Port& port) {
    try {
        port.OpenPort();
    } catch (const ECommsError& e) {
        return e.what();
    }
    return "(opened)";
}

TEST(TCommProperties, ComponentDefaults) {
    kit::EventQueue events;
    TComm comm(events);
    EXPECT_EQ(comm.CommName(), "COM2");
    EXPECT_EQ(comm.BaudRate(), 9600u);
    EXPECT_FALSE(comm.ParityCheck());
    EXPECT_FALSE(comm.Outx_CtsFlow());
    EXPECT_FALSE(comm.Outx_DsrFlow());
    EXPECT_EQ(comm.DtrControl(), serial::TDtrControl::DtrEnable);
    EXPECT_FALSE(comm.DsrSensitivity());
    EXPECT_TRUE(comm.TxContinueOnXoff());
    EXPECT_TRUE(comm.Outx_XonXoffFlow());
    EXPECT_TRUE(comm.Inx_XonXoffFlow());
    EXPECT_FALSE(comm.ReplaceWhenParityError());
    EXPECT_FALSE(comm.IgnoreNullChar());
    EXPECT_EQ(comm.RtsControl(), serial::TRtsControl::RtsEnable);
    EXPECT_EQ(comm.XonLimit(), 500);
    EXPECT_EQ(comm.XoffLimit(), 500);
    EXPECT_EQ(comm.ByteSize(), serial::TByteSize::_8);
    EXPECT_EQ(comm.Parity(), serial::TParity::None);
    EXPECT_EQ(comm.StopBits(), serial::TStopBits::_1);
    EXPECT_EQ(comm.XonChar(), 0x11);
    EXPECT_EQ(comm.XoffChar(), 0x13);
    EXPECT_EQ(comm.ReplacedChar(), 0x00);
    EXPECT_EQ(comm.ReadIntervalTimeout(), 100u);
    EXPECT_EQ(comm.ReadTotalTimeoutMultiplier(), 0u);
    EXPECT_EQ(comm.ReadTotalTimeoutConstant(), 0u);
    EXPECT_EQ(comm.WriteTotalTimeoutMultiplier(), 0u);
    EXPECT_EQ(comm.WriteTotalTimeoutConstant(), 0u);
    EXPECT_FALSE(comm.IsOpen());
    EXPECT_TRUE(comm.SendIdle());
}

TEST(TCommProperties, ProgrammerPortsDifferOnlyWhereTheInstancesSaySo) {
    kit::EventQueue events;
    const TComm defaults(events);
    auto port = serial::MakeProgrammerPort(events);

    serial::LineSettings line = defaults.Line();
    line.BaudRate = 1000000;
    line.DtrControl = serial::TDtrControl::DtrDisable;
    line.TxContinueOnXoff = false;
    line.Outx_XonXoffFlow = false;
    line.Inx_XonXoffFlow = false;
    line.RtsControl = serial::TRtsControl::RtsDisable;
    line.StopBits = serial::TStopBits::_2;
    EXPECT_TRUE(port->Line() == line);
    EXPECT_EQ(port->ReadIntervalTimeout(), 5u);
    EXPECT_EQ(port->ReadTotalTimeoutMultiplier(), 0u);
    EXPECT_EQ(port->ReadTotalTimeoutConstant(), 0u);
    EXPECT_EQ(port->WriteTotalTimeoutMultiplier(), 0u);
    EXPECT_EQ(port->WriteTotalTimeoutConstant(), 0u);
    EXPECT_EQ(port->CommName(), "COM2");
}

TEST(TCommOpen, FailuresRaiseTheirTextAndLeaveNothingBehind) {
    testing_support::TempDir dir;
    const std::string plainFile = dir.folder() + "not-a-port";
    std::ofstream(plainFile) << "x";
    struct Case {
        std::string name;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"/nonexistent/ttyUSB0", "Error opening serial port:/nonexistent/ttyUSB0"},
        {"rombex-no-such-port", "Error opening serial port:rombex-no-such-port"},  // looked for in /dev
        {plainFile, "File handle is not a comm handle "},
        {"/dev/null", "Cannot setup comm buffer"},
    };
    kit::EventQueue events;
    auto port = serial::MakeProgrammerPort(events);
    const size_t fds = procEntries("fd");
    const size_t threads = procEntries("task");
    for (const Case& c : cases) {
        port->SetCommName(c.name);
        EXPECT_EQ(openError(*port), c.message);
        EXPECT_FALSE(port->IsOpen()) << c.name;
        const uint8_t byte = 1;
        EXPECT_FALSE(port->SendData(&byte, 1)) << c.name;
    }
    EXPECT_EQ(procEntries("fd"), fds);
    EXPECT_EQ(procEntries("task"), threads);
    EXPECT_TRUE(events.empty());
}

TEST(TCommOpen, EventsThatCannotBeCreatedLeaveThePortClosedAndFree) {
    PortUnderTest t;
    // An opening and a refusal first: a checked build's runtime needs
    // descriptors of its own the first time it inspects an object type
    // (UndefinedBehaviorSanitizer's vptr check probes memory through a pipe)
    // and would find none below.
    t.port->OpenPort();
    EXPECT_EQ(openError(*t.port), "This serial port already opened");
    t.port->ClosePort();
    const size_t fds = procEntries("fd");
    const size_t threads = procEntries("task");
    // The descriptor limit lets the device open but leaves no room for the
    // close event, then none for the transmit queue's wake-up.
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<std::string> messages;
    for (int room = 1; room <= 2; ++room) {
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(lowestFree + room);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        messages.push_back(openError(*t.port));
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
        EXPECT_FALSE(t.port->IsOpen());
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Unable to create event", "Unable to create event"}));
    EXPECT_EQ(procEntries("fd"), fds);
    EXPECT_EQ(procEntries("task"), threads);
    t.port->OpenPort();  // no lock or exclusive flag was left on the device
    EXPECT_TRUE(t.port->IsOpen());
}

TEST(TCommOpen, OpenAndCloseLeaveNoDescriptorOrThreadBehind) {
    PortUnderTest t;
    const size_t fds = procEntries("fd");
    const size_t threads = procEntries("task");
    for (int round = 0; round < 3; ++round) {
        t.port->OpenPort();
        EXPECT_EQ(procEntries("task"), threads + 2);
        t.port->ClosePort();
    }
    EXPECT_EQ(procEntries("fd"), fds);
    EXPECT_EQ(procEntries("task"), threads);
}

TEST(TCommOpen, SecondOpenIsRefusedAndThePortStaysOpen) {
    PortUnderTest t;
    t.port->OpenPort();
    EXPECT_EQ(openError(*t.port), "This serial port already opened");
    EXPECT_TRUE(t.port->IsOpen());
    ASSERT_TRUE(t.unit.write({1, 2, 3}));
    ASSERT_TRUE(t.receiveBytes(3));
    EXPECT_EQ(t.received(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(TCommOpen, PortHeldElsewhereIsRefused) {
    PortUnderTest t;
    {
        // Another program holding the port (root ignores TIOCEXCL; the lock binds it).
        const int other = ::open(t.unit.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(other, 0);
        ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(openError(*t.port), "Error opening serial port:" + t.unit.slavePath());
        EXPECT_FALSE(t.port->IsOpen());
        ::close(other);
    }
    {
        // Another component of this program.
        auto first = serial::MakeProgrammerPort(t.events);
        first->SetCommName(t.unit.slavePath());
        first->OpenPort();
        EXPECT_EQ(openError(*t.port), "Error opening serial port:" + t.unit.slavePath());
        EXPECT_FALSE(t.port->IsOpen());
        first->ClosePort();
    }
    // The refused attempts left no lock: the port opens now.
    t.port->OpenPort();
    EXPECT_TRUE(t.port->IsOpen());
}

TEST(TCommSend, NothingIsSentOnAClosedPortOrForAnEmptyBlock) {
    PortUnderTest t;
    const uint8_t bytes[] = {0xC0, 0x01};
    EXPECT_FALSE(t.port->SendData(bytes, 2));
    t.port->OpenPort();
    EXPECT_FALSE(t.port->SendData(bytes, 0));
    EXPECT_TRUE(t.port->SendIdle());
    EXPECT_TRUE(t.unit.read(1, ms(200)).empty());
}

TEST(TCommSend, BlocksArriveInTheOrderSentFromCopies) {
    PortUnderTest t;
    t.port->OpenPort();
    std::vector<uint8_t> expected;
    std::vector<uint8_t> buffer;
    for (int i = 0; i < 60; ++i) {
        buffer = pattern(1 + (i * 97) % 700, static_cast<uint8_t>(i));
        ASSERT_TRUE(t.port->SendData(buffer.data(), static_cast<uint16_t>(buffer.size())));
        expected.insert(expected.end(), buffer.begin(), buffer.end());
        std::fill(buffer.begin(), buffer.end(), 0xEE);  // the caller may reuse its buffer at once
    }
    EXPECT_EQ(t.unit.read(expected.size()), expected);
    EXPECT_TRUE(t.pumpUntil([&] { return t.port->SendIdle(); }));
}

TEST(TCommSend, EmptyQueueIsAnnouncedAtStartAndAfterEachRunOfWrites) {
    PortUnderTest t;
    t.port->OpenPort();
    ASSERT_TRUE(t.pumpUntil([&] { return t.txEmpty == 1; }));
    const std::vector<uint8_t> block = pattern(300);
    ASSERT_TRUE(t.port->SendData(block.data(), 300));
    ASSERT_EQ(t.unit.read(300).size(), 300u);
    ASSERT_TRUE(t.pumpUntil([&] { return t.txEmpty == 2; }));
    t.pumpFor(ms(100));
    EXPECT_EQ(t.txEmpty, 2);
    EXPECT_TRUE(t.port->SendIdle());
}

TEST(TCommReceive, LongBurstComesInChunksOfAtMost2048InOrder) {
    PortUnderTest t;
    t.port->OpenPort();
    const std::vector<uint8_t> burst = pattern(3000);
    ASSERT_TRUE(t.unit.write(burst));
    ASSERT_TRUE(t.receiveBytes(3000));
    EXPECT_GE(t.chunks.size(), 2u);
    for (const auto& chunk : t.chunks) {
        EXPECT_GE(chunk.size(), 1u);
        EXPECT_LE(chunk.size(), 2048u);
    }
    EXPECT_EQ(t.received(), burst);
    EXPECT_TRUE(t.everyChunkEndsWithZero);
}

TEST(TCommReceive, QuietLineEndsAChunk) {
    PortUnderTest t;
    t.port->OpenPort();
    ASSERT_TRUE(t.unit.write(pattern(10, 1)));
    ASSERT_TRUE(t.pumpUntil([&] { return t.chunks.size() == 1; }));
    std::this_thread::sleep_for(ms(20));
    ASSERT_TRUE(t.unit.write(pattern(10, 2)));
    ASSERT_TRUE(t.pumpUntil([&] { return t.chunks.size() == 2; }));
    EXPECT_EQ(t.chunks[0], pattern(10, 1));
    EXPECT_EQ(t.chunks[1], pattern(10, 2));
}

TEST(TCommReceive, GapsShorterThanTheIntervalMakeOneChunk) {
    // The interval is stretched so that a busy machine cannot split the chunk.
    PortUnderTest t;
    t.port->SetReadIntervalTimeout(1000);
    t.port->OpenPort();
    std::vector<uint8_t> sent;
    for (int i = 0; i < 4; ++i) {
        const std::vector<uint8_t> piece = pattern(5, static_cast<uint8_t>(i));
        ASSERT_TRUE(t.unit.write(piece));
        sent.insert(sent.end(), piece.begin(), piece.end());
        std::this_thread::sleep_for(ms(10));
    }
    ASSERT_TRUE(t.receiveBytes(sent.size()));
    ASSERT_EQ(t.chunks.size(), 1u);
    EXPECT_EQ(t.chunks[0], sent);
}

TEST(TCommReceive, ZeroBytesAreDroppedOnlyWhenAskedTo) {
    PortUnderTest t;
    t.port->OpenPort();
    ASSERT_TRUE(t.unit.write({0, 1, 0, 2}));
    ASSERT_TRUE(t.receiveBytes(4));
    t.port->SetIgnoreNullChar(true);
    ASSERT_TRUE(t.unit.write({0, 3, 0, 4, 0}));
    ASSERT_TRUE(t.receiveBytes(6));
    EXPECT_EQ(t.received(), (std::vector<uint8_t>{0, 1, 0, 2, 3, 4}));
}

// A unit that sends faster than the UI thread handles: the receive thread
// stops reading once kMaxQueuedChunks wait, so the bytes wait in the line
// (the unit is held back) instead of in the event queue, and none is lost.
TEST(TCommReceive, AFloodWaitsInTheLineNotInTheEventQueue) {
    PortUnderTest t;
    t.port->OpenPort();
    const std::vector<uint8_t> flood = pattern(512 * 1024, 3);
    bool written = false;
    std::thread unit([&] { written = t.unit.write(flood, ms(30000)); });
    std::this_thread::sleep_for(ms(500));  // the UI thread is busy elsewhere
    // What waits is taken out and held, not run: a chunk makes room for the
    // next one only once its event is gone, so a slow count (a checked
    // build) cannot let the receive thread top the queue up meanwhile.
    std::vector<kit::EventQueue::Event> waiting;
    t.events.drain([&waiting](const kit::EventQueue::Event& e) { waiting.push_back(e); });
    EXPECT_LE(waiting.size(), serial::kMaxQueuedChunks + 2);  // the chunks, the empty-queue event
    for (const auto& e : waiting) e();
    waiting.clear();
    EXPECT_LE(t.received().size(), serial::kMaxQueuedChunks * serial::kReadChunkSize);
    EXPECT_TRUE(t.pumpUntil([&] { return t.received().size() >= flood.size(); }, ms(30000)));
    unit.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(t.received(), flood);
}

TEST(TCommClose, ClosingWhileTheReceiverWaitsForTheUiThreadIsPrompt) {
    PortUnderTest t;
    t.port->OpenPort();
    std::thread unit([&] { t.unit.write(pattern(512 * 1024), ms(3000)); });
    std::this_thread::sleep_for(ms(300));  // nothing drained: the receiver waits for room
    {
        Watchdog watchdog("ClosePort while the receiver waits for room", ms(10000));
        t.port->ClosePort();
    }
    EXPECT_FALSE(t.port->IsOpen());
    unit.join();
}

TEST(TCommLine, OtherEndGoingAwayGivesOneHangupPerThread) {
    PortUnderTest t;
    t.port->OpenPort();
    ASSERT_TRUE(t.pumpUntil([&] { return t.txEmpty == 1; }));
    t.unit.closeMaster();
    ASSERT_TRUE(t.pumpUntil([&] { return t.hangups == 1; }));
    t.pumpFor(ms(200));
    EXPECT_EQ(t.hangups, 1);        // the idle transmit thread met nothing
    EXPECT_TRUE(t.port->IsOpen());  // until the owner closes it

    // The transmit thread meets the failure with its next write.
    const uint8_t byte = 0x55;
    EXPECT_TRUE(t.port->SendData(&byte, 1));
    ASSERT_TRUE(t.pumpUntil([&] { return t.hangups == 2; }));
    t.pumpFor(ms(200));
    EXPECT_EQ(t.hangups, 2);
    // No transmit thread takes blocks any more: refused, and nothing waits.
    EXPECT_FALSE(t.port->SendData(&byte, 1));
    EXPECT_TRUE(t.port->SendIdle());
    EXPECT_TRUE(t.port->IsOpen());
    t.port->ClosePort();
    EXPECT_FALSE(t.port->IsOpen());
}

TEST(TCommClose, ClosingIsHarmlessTwiceAndPromptWhileAWriteIsPending) {
    PortUnderTest t;
    t.port->ClosePort();
    t.port->OpenPort();
    // Nobody reads the unit's end: the transmit thread is stuck on a full
    // queue when the close comes.
    const std::vector<uint8_t> block = pattern(65535);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(t.port->SendData(block.data(), 65535));
    std::this_thread::sleep_for(ms(50));
    EXPECT_FALSE(t.port->SendIdle());
    {
        Watchdog watchdog("ClosePort with a write pending", ms(10000));
        t.port->ClosePort();
    }
    EXPECT_FALSE(t.port->IsOpen());
    EXPECT_TRUE(t.port->SendIdle());
    t.port->ClosePort();
    EXPECT_FALSE(t.port->IsOpen());
    // The port can be opened again, and carries data again.
    t.port->OpenPort();
    std::vector<uint8_t> stale = t.unit.read(1 << 20, ms(200));  // whatever reached the unit before
    (void)stale;
    const uint8_t hello[] = {'h', 'i'};
    ASSERT_TRUE(t.port->SendData(hello, 2));
    EXPECT_EQ(t.unit.read(2), (std::vector<uint8_t>{'h', 'i'}));
}

TEST(TCommClose, ClosingWhileTheReceiverWaitsIsPrompt) {
    PortUnderTest t;
    t.port->OpenPort();
    ASSERT_TRUE(t.unit.write({1}));  // a chunk in the making
    Watchdog watchdog("ClosePort while receiving", ms(10000));
    t.port->ClosePort();
    EXPECT_FALSE(t.port->IsOpen());
}

TEST(TCommEvents, EventsPostedBeforeCloseAreStillDelivered) {
    PortUnderTest t;
    t.port->OpenPort();
    ASSERT_TRUE(t.pumpUntil([&] { return t.txEmpty == 1; }));
    ASSERT_TRUE(t.unit.write({7, 8, 9}));
    ASSERT_TRUE(t.events.waitFor(ms(5000)));  // the data event, the only one that can come
    t.port->ClosePort();
    t.events.drain();
    EXPECT_EQ(t.received(), (std::vector<uint8_t>{7, 8, 9}));
}

TEST(TCommEvents, EventsOfAnEarlierConnectionAreDroppedOnceReopened) {
    PortUnderTest t;
    t.port->OpenPort();
    ASSERT_TRUE(t.pumpUntil([&] { return t.txEmpty == 1; }));
    ASSERT_TRUE(t.unit.write({7, 8, 9}));
    ASSERT_TRUE(t.events.waitFor(ms(5000)));  // the old connection's data, still queued
    t.port->ClosePort();
    t.port->OpenPort();
    ASSERT_TRUE(t.pumpUntil([&] { return t.txEmpty == 2; }));  // the new connection's events still come
    EXPECT_TRUE(t.received().empty());
    ASSERT_TRUE(t.unit.write({1}));
    ASSERT_TRUE(t.receiveBytes(1));
    EXPECT_EQ(t.received(), (std::vector<uint8_t>{1}));
}

TEST(TCommEvents, EventsOfADestroyedComponentAreDropped) {
    PortUnderTest t;
    int delivered = 0;
    t.port->OnReceiveData = [&](const uint8_t*, uint16_t) { ++delivered; };
    t.port->OpenPort();
    ASSERT_TRUE(t.pumpUntil([&] { return t.txEmpty == 1; }));
    ASSERT_TRUE(t.unit.write({7, 8, 9}));
    ASSERT_TRUE(t.events.waitFor(ms(5000)));
    t.port.reset();  // closes the port on the way
    EXPECT_EQ(t.events.drain(), 1u);
    EXPECT_EQ(delivered, 0);
}

TEST(TCommEvents, HandlerMayCloseThePortAndDropItself) {
    PortUnderTest t;
    t.port->OnReceiveData = [&](const uint8_t* buffer, uint16_t length) {
        t.chunks.emplace_back(buffer, buffer + length);
        t.port->OnReceiveData = nullptr;
        t.port->ClosePort();
    };
    t.port->OpenPort();
    ASSERT_TRUE(t.unit.write({1, 2}));
    ASSERT_TRUE(t.pumpUntil([&] { return !t.chunks.empty(); }));
    EXPECT_EQ(t.chunks[0], (std::vector<uint8_t>{1, 2}));
    EXPECT_FALSE(t.port->IsOpen());
}

}  // namespace
