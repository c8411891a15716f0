// The device control block and time-outs the component hands the driver.
#include <gtest/gtest.h>

#include <cstring>

#include "serial/Win32Line.h"

namespace {

using serial::LineSettings;
using serial::TDtrControl;
using serial::TRtsControl;

// The flag word: the DWORD after BaudRate holds the bit fields.
DWORD FlagWord(const DCB& dcb) {
    // Bit fields cannot be addressed, so the 32 bits that follow BaudRate are copied out with
    // memcpy.
    DWORD word = 0;
    std::memcpy(&word, reinterpret_cast<const char*>(&dcb) + offsetof(DCB, BaudRate) + sizeof(DWORD), sizeof word);
    return word;
}

// Sets 1,000,000 baud, two stop bits, and DTR, RTS and XON/XOFF all off. Every other field keeps
// the LineSettings default, which is where the limits and characters checked below come from.
LineSettings ProgrammerLine() {
    LineSettings line;
    line.BaudRate = 1000000;
    line.DtrControl = TDtrControl::DtrDisable;
    line.TxContinueOnXoff = false;
    line.Outx_XonXoffFlow = false;
    line.Inx_XonXoffFlow = false;
    line.RtsControl = TRtsControl::RtsDisable;
    line.StopBits = serial::TStopBits::_2;
    return line;
}

// What a driver reports before the component writes: every bit set, so
// that a field the component forgets to clear shows.
DCB DriverDcb() {
    DCB dcb;
    // Every byte is 0xFF, except DCBlength, which is set correctly so the structure stays well
    // formed.
    std::memset(&dcb, 0xFF, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    return dcb;
}

TEST(Win32Line, ProgrammerPortIs1MBaud8N2BinaryOnlyWithDtrAndRtsOff) {
    DCB dcb = DriverDcb();
    serial::win32::FillDcb(dcb, ProgrammerLine());
    EXPECT_EQ(dcb.BaudRate, 1000000u);
    // DTR_CONTROL_DISABLE and RTS_CONTROL_DISABLE are both 0, so a word of exactly 1 means bit 0
    // (fBinary) is set and every other flag, control field and spare bit has been cleared.
    EXPECT_EQ(FlagWord(dcb), 1u);  // fBinary alone: no flow control, DTR and RTS disabled
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
    // XonLim and XoffLim are 500 because ProgrammerLine leaves the LineSettings defaults in place.
    EXPECT_EQ(dcb.XonLim, 500);
    EXPECT_EQ(dcb.XoffLim, 500);
    // These are the standard XON (DC1) and XOFF (DC3) characters.
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
    EXPECT_EQ(dcb.ErrorChar, 0);
    // Fields the component does not own keep what the driver said.
    EXPECT_EQ(dcb.EofChar, static_cast<char>(0xFF));
    EXPECT_EQ(dcb.EvtChar, static_cast<char>(0xFF));
    // The reserved word also keeps the all-ones pattern, so FillDcb must not clear the whole
    // structure.
    EXPECT_EQ(dcb.wReserved1, 0xFFFF);
}

TEST(Win32Line, EachSettingReachesItsField) {
    struct Case {
        const char* name;
        // Plain function pointers are enough because every lambda in the table is captureless.
        void (*set)(LineSettings&);
        bool (*check)(const DCB&);
    };
    // Each case changes one setting from the programmer line and checks only the DCB field that
    // setting should reach.
    const Case cases[] = {
        {"ParityCheck", [](LineSettings& l) { l.ParityCheck = true; }, [](const DCB& d) { return d.fParity == 1; }},
        {"CtsFlow", [](LineSettings& l) { l.Outx_CtsFlow = true; }, [](const DCB& d) { return d.fOutxCtsFlow == 1; }},
        {"DsrFlow", [](LineSettings& l) { l.Outx_DsrFlow = true; }, [](const DCB& d) { return d.fOutxDsrFlow == 1; }},
        {"DtrEnable", [](LineSettings& l) { l.DtrControl = TDtrControl::DtrEnable; },
         [](const DCB& d) { return d.fDtrControl == DTR_CONTROL_ENABLE; }},
        {"DtrHandshake", [](LineSettings& l) { l.DtrControl = TDtrControl::DtrHandshake; },
         [](const DCB& d) { return d.fDtrControl == DTR_CONTROL_HANDSHAKE; }},
        {"DsrSensitivity", [](LineSettings& l) { l.DsrSensitivity = true; },
         [](const DCB& d) { return d.fDsrSensitivity == 1; }},
        {"TxContinueOnXoff", [](LineSettings& l) { l.TxContinueOnXoff = true; },
         [](const DCB& d) { return d.fTXContinueOnXoff == 1; }},
        {"OutX", [](LineSettings& l) { l.Outx_XonXoffFlow = true; }, [](const DCB& d) { return d.fOutX == 1; }},
        {"InX", [](LineSettings& l) { l.Inx_XonXoffFlow = true; }, [](const DCB& d) { return d.fInX == 1; }},
        {"ErrorChar", [](LineSettings& l) { l.ReplaceWhenParityError = true; },
         [](const DCB& d) { return d.fErrorChar == 1; }},
        {"Null", [](LineSettings& l) { l.IgnoreNullChar = true; }, [](const DCB& d) { return d.fNull == 1; }},
        {"RtsEnable", [](LineSettings& l) { l.RtsControl = TRtsControl::RtsEnable; },
         [](const DCB& d) { return d.fRtsControl == RTS_CONTROL_ENABLE; }},
        {"RtsHandshake", [](LineSettings& l) { l.RtsControl = TRtsControl::RtsHandshake; },
         [](const DCB& d) { return d.fRtsControl == RTS_CONTROL_HANDSHAKE; }},
        {"RtsToggle", [](LineSettings& l) { l.RtsControl = TRtsControl::RtsTransmissionAvailable; },
         [](const DCB& d) { return d.fRtsControl == RTS_CONTROL_TOGGLE; }},
        {"ByteSize5", [](LineSettings& l) { l.ByteSize = serial::TByteSize::_5; },
         [](const DCB& d) { return d.ByteSize == 5; }},
        {"ParityOdd", [](LineSettings& l) { l.Parity = serial::TParity::Odd; },
         [](const DCB& d) { return d.Parity == ODDPARITY; }},
        {"ParitySpace", [](LineSettings& l) { l.Parity = serial::TParity::Space; },
         [](const DCB& d) { return d.Parity == SPACEPARITY; }},
        {"StopBits1.5", [](LineSettings& l) { l.StopBits = serial::TStopBits::_1_5; },
         [](const DCB& d) { return d.StopBits == ONE5STOPBITS; }},
        {"Limits",
         [](LineSettings& l) {
             l.XonLimit = 7;
             l.XoffLimit = 9;
         },
         [](const DCB& d) { return d.XonLim == 7 && d.XoffLim == 9; }},
        {"Chars",
         [](LineSettings& l) {
             l.XonChar = 1;
             l.XoffChar = 2;
             // ReplacedChar lands in ErrorChar, and the flag that enables it is
             // ReplaceWhenParityError.
             l.ReplacedChar = '#';
         },
         [](const DCB& d) { return d.XonChar == 1 && d.XoffChar == 2 && d.ErrorChar == '#'; }},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh line and a fresh all-ones DCB, so no case can inherit
        // another case's field.
        LineSettings line = ProgrammerLine();
        c.set(line);
        DCB dcb = DriverDcb();
        serial::win32::FillDcb(dcb, line);
        EXPECT_TRUE(c.check(dcb)) << c.name;
        // fBinary stays 1 and fAbortOnError stays 0 whichever setting was changed, so FillDcb sets
        // both unconditionally.
        EXPECT_EQ(dcb.fBinary, 1u) << c.name;
        EXPECT_EQ(dcb.fAbortOnError, 0u) << c.name;
    }
}

TEST(Win32Line, TimeoutsAllFiveInTheirFields) {
    // The five values are distinct, so any two fields swapped would show. The order is interval,
    // read multiplier, read constant, write multiplier, write constant.
    serial::CommTimeouts ours{5, 1, 2, 3, 4};
    COMMTIMEOUTS t{};
    serial::win32::FillTimeouts(t, ours);
    EXPECT_EQ(t.ReadIntervalTimeout, 5u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 1u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 2u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 3u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 4u);
    EXPECT_EQ(serial::win32::DevicePath("COM12"), "\\\\.\\COM12");
}

}  // namespace
