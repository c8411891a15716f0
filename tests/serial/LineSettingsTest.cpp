// The line as the driver sees it. The pty master reports the slave's
// settings, so the unit's end shows what the component set.
#include <asm/termbits.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "kit/EventQueue.h"
#include "serial/ProgrammerPort.h"
#include "support/PtyPair.h"

namespace {

struct termios2 lineOf(const testing_support::PtyPair& unit) {
    struct termios2 t {};
    EXPECT_EQ(ioctl(unit.master(), TCGETS2, &t), 0);
    return t;
}

TEST(LineSettings, ProgrammerPortRunsRaw1MBaud8N2WithoutFlowControl) {
    kit::EventQueue events;
    testing_support::PtyPair unit;
    auto port = serial::MakeProgrammerPort(events);
    port->SetCommName(unit.slavePath());
    port->OpenPort();
    EXPECT_TRUE(port->ApplyLineSettings());

    const struct termios2 t = lineOf(unit);
    EXPECT_EQ(t.c_ospeed, 1000000u);
    EXPECT_EQ(t.c_ispeed, 1000000u);
    EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
    EXPECT_EQ(t.c_cflag & CIBAUD, 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | INPCK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST(LineSettings, ChangesApplyAtOnceExceptParity) {
    kit::EventQueue events;
    testing_support::PtyPair unit;
    auto port = serial::MakeProgrammerPort(events);
    port->SetCommName(unit.slavePath());
    port->OpenPort();

    port->SetBaudRate(115200);
    EXPECT_EQ(lineOf(unit).c_ospeed, 115200u);
    port->SetStopBits(serial::TStopBits::_1);
    EXPECT_FALSE(lineOf(unit).c_cflag & CSTOPB);
    port->SetXonChar(0x21);
    EXPECT_EQ(lineOf(unit).c_cc[VSTART], 0x21);
    port->SetOutx_XonXoffFlow(true);
    EXPECT_TRUE(lineOf(unit).c_iflag & IXON);

    // A pty keeps 8 data bits without parity enable whatever it is told;
    // the odd-parity bit shows what the component asked for.
    port->SetParity(serial::TParity::Odd);
    EXPECT_FALSE(lineOf(unit).c_cflag & PARODD);
    port->ClosePort();
    port->OpenPort();
    const struct termios2 t = lineOf(unit);
    EXPECT_TRUE(t.c_cflag & PARODD);
    EXPECT_EQ(t.c_ospeed, 115200u);
}

}  // namespace
