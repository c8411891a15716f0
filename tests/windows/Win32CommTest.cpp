// TComm on Windows. The paths without a device run everywhere; the echo
// test needs a port whose other end sends every byte back (scripts/test-windows
// serves one on a pseudo-terminal that Wine maps to a COM port and names it
// in ROMBEX_TEST_ECHO_PORT). A unit that goes away is a second echo line
// (ROMBEX_TEST_VANISHING_PORT) whose pseudo-terminal closes when it receives
// kVanish.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "kit/EventQueue.h"
#include "serial/ProgrammerPort.h"
#include "serial/TComm.h"
#include "support/EventPump.h"

namespace {

using namespace std::chrono_literals;

// What the vanishing line's far end takes as the unit being pulled out.
constexpr char kVanish[] = "vanish";

TEST(Win32Comm, SendDataOnAClosedPortOrWithNoBytesSendsNothing) {
    kit::EventQueue events;
    auto port = serial::MakeProgrammerPort(events);
    const uint8_t byte = 0x5A;
    EXPECT_FALSE(port->SendData(&byte, 1));
    EXPECT_FALSE(port->SendData(&byte, 0));
    port->ClosePort();
    port->ClosePort();
    EXPECT_FALSE(port->IsOpen());
}

TEST(Win32Comm, AnAbsentPortGivesTheOpenErrorAndStaysClosed) {
    kit::EventQueue events;
    auto port = serial::MakeProgrammerPort(events);
    port->SetCommName("COM250");
    try {
        port->OpenPort();
        FAIL() << "opened";
    } catch (const serial::ECommsError& e) {
        EXPECT_STREQ(e.what(), "Error opening serial port:COM250");
    }
    EXPECT_FALSE(port->IsOpen());
}

TEST(Win32Comm, AFileIsNotACommHandle) {
    kit::EventQueue events;
    auto port = serial::MakeProgrammerPort(events);
    port->SetCommName("C:\\windows\\win.ini");  // \\.\C:\... opens the file
    try {
        port->OpenPort();
        FAIL() << "opened";
    } catch (const serial::ECommsError& e) {
        EXPECT_STREQ(e.what(), "File handle is not a comm handle ");
    }
    EXPECT_FALSE(port->IsOpen());
}

class EchoPort : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("ROMBEX_TEST_ECHO_PORT");
        if (!name || !*name) GTEST_SKIP() << "no echo port (ROMBEX_TEST_ECHO_PORT)";
        port_ = serial::MakeProgrammerPort(events_);
        port_->SetCommName(name);
        port_->OnReceiveData = [this](const uint8_t* buffer, uint16_t length) {
            chunks_.push_back(length);
            terminated_ = terminated_ && buffer[length] == 0;
            received_.insert(received_.end(), buffer, buffer + length);
        };
        port_->OnRequestHangup = [this] { ++hangups_; };
        port_->OnSendDataEmpty = [this] { ++empties_; };
        port_->OpenPort();
    }
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5000ms) {
        return testing_support::PumpUntil(
            events_, [this] { events_.drain(); }, done, timeout);
    }

    kit::EventQueue events_;
    std::unique_ptr<serial::TComm> port_;
    std::vector<uint8_t> received_;
    std::vector<uint16_t> chunks_;
    bool terminated_ = true;
    int hangups_ = 0;
    int empties_ = 0;
};

TEST_F(EchoPort, ABigReplyComesInOrderInChunksOfAtMost2048) {
    EXPECT_THROW(port_->OpenPort(), serial::ECommsError);  // already open: untouched
    EXPECT_TRUE(port_->IsOpen());
    std::vector<uint8_t> sent(3000);
    std::iota(sent.begin(), sent.end(), uint8_t{0});
    ASSERT_TRUE(port_->SendData(sent.data(), 1500));
    ASSERT_TRUE(port_->SendData(sent.data() + 1500, 1500));
    ASSERT_TRUE(Pump([&] { return received_.size() >= sent.size(); }));
    EXPECT_EQ(received_, sent);
    EXPECT_GE(chunks_.size(), 2u);
    for (uint16_t n : chunks_) EXPECT_LE(n, 2048);
    EXPECT_TRUE(terminated_);
    // Once after the run of writes; the one at the start only when the
    // thread found its queue empty before the first SendData.
    EXPECT_TRUE(Pump([&] { return port_->SendIdle() && empties_ >= 1; }));
    EXPECT_EQ(hangups_, 0);
    port_->ClosePort();
    EXPECT_FALSE(port_->IsOpen());
    const uint8_t byte = 1;
    EXPECT_FALSE(port_->SendData(&byte, 1));
}

TEST(Win32Comm, AUnitThatVanishesHangsUpAndTakesNoMoreBlocks) {
    const char* name = std::getenv("ROMBEX_TEST_VANISHING_PORT");
    if (!name || !*name) GTEST_SKIP() << "no vanishing port (ROMBEX_TEST_VANISHING_PORT)";
    kit::EventQueue events;
    auto port = serial::MakeProgrammerPort(events);
    port->SetCommName(name);
    int hangups = 0;
    port->OnRequestHangup = [&] { ++hangups; };
    port->OpenPort();
    const auto drain = [&] { events.drain(); };
    ASSERT_TRUE(port->SendData(reinterpret_cast<const uint8_t*>(kVanish), sizeof kVanish - 1));
    ASSERT_TRUE(testing_support::PumpUntil(events, drain, [&] { return hangups >= 1; }));
    testing_support::PumpFor(events, drain, 300ms);
    EXPECT_TRUE(port->IsOpen());  // until the owner closes it
    // The transmit thread meets the failure with a write at the latest;
    // after that it takes no block.
    const uint8_t byte = 0x55;
    EXPECT_TRUE(testing_support::PumpUntil(
        events, drain, [&] { return !port->SendData(&byte, 1); }, 2000ms));
    testing_support::PumpFor(events, drain, 300ms);
    EXPECT_LE(hangups, 2);  // one per thread at most
    port->ClosePort();
    EXPECT_FALSE(port->IsOpen());
    EXPECT_THROW(port->OpenPort(), serial::ECommsError);  // gone from the system
    EXPECT_FALSE(port->IsOpen());
}

}  // namespace
