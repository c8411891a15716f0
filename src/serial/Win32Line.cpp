/*
 * Copies the component's line settings and time-outs into the Windows DCB and COMMTIMEOUTS
 * structures, and builds a port's device path. TComm reads the driver's current structure, passes
 * it through here, then writes it back.
 */
#include "serial/Win32Line.h"

namespace serial::win32 {

void FillDcb(DCB& dcb, const LineSettings& line) {
    dcb.BaudRate = line.BaudRate;
    // The flag word from zero: every bit not named here is cleared.
    dcb.fBinary = 1;
    dcb.fParity = line.ParityCheck;
    dcb.fOutxCtsFlow = line.Outx_CtsFlow;
    dcb.fOutxDsrFlow = line.Outx_DsrFlow;
    switch (line.DtrControl) {
        case TDtrControl::DtrEnable: dcb.fDtrControl = DTR_CONTROL_ENABLE; break;
        case TDtrControl::DtrDisable: dcb.fDtrControl = DTR_CONTROL_DISABLE; break;
        case TDtrControl::DtrHandshake: dcb.fDtrControl = DTR_CONTROL_HANDSHAKE; break;
    }
    dcb.fDsrSensitivity = line.DsrSensitivity;
    dcb.fTXContinueOnXoff = line.TxContinueOnXoff;
    dcb.fOutX = line.Outx_XonXoffFlow;
    dcb.fInX = line.Inx_XonXoffFlow;
    dcb.fErrorChar = line.ReplaceWhenParityError;
    dcb.fNull = line.IgnoreNullChar;
    // RtsTransmissionAvailable maps to RTS_CONTROL_TOGGLE, under which the driver raises RTS while
    // bytes wait to be sent.
    switch (line.RtsControl) {
        case TRtsControl::RtsEnable: dcb.fRtsControl = RTS_CONTROL_ENABLE; break;
        case TRtsControl::RtsDisable: dcb.fRtsControl = RTS_CONTROL_DISABLE; break;
        case TRtsControl::RtsHandshake: dcb.fRtsControl = RTS_CONTROL_HANDSHAKE; break;
        case TRtsControl::RtsTransmissionAvailable: dcb.fRtsControl = RTS_CONTROL_TOGGLE; break;
    }
    dcb.fAbortOnError = 0;
    dcb.fDummy2 = 0;

    dcb.XonLim = line.XonLimit;
    dcb.XoffLim = line.XoffLimit;
    // The byte-size value counts from 5 data bits, so a value of 3 gives ByteSize 8.
    dcb.ByteSize = static_cast<BYTE>(5 + static_cast<int>(line.ByteSize));
    dcb.Parity = static_cast<BYTE>(line.Parity);      // NOPARITY 0 .. SPACEPARITY 4, in the same order
    dcb.StopBits = static_cast<BYTE>(line.StopBits);  // ONESTOPBIT 0, ONE5STOPBITS 1, TWOSTOPBITS 2
    dcb.XonChar = static_cast<char>(line.XonChar);
    dcb.XoffChar = static_cast<char>(line.XoffChar);
    dcb.ErrorChar = static_cast<char>(line.ReplacedChar);
}

// Values pass through unscaled; the caller fetched the driver's structure first and writes it back
// after.
void FillTimeouts(COMMTIMEOUTS& timeouts, const CommTimeouts& ours) {
    timeouts.ReadIntervalTimeout = ours.ReadIntervalTimeout;
    timeouts.ReadTotalTimeoutMultiplier = ours.ReadTotalTimeoutMultiplier;
    timeouts.ReadTotalTimeoutConstant = ours.ReadTotalTimeoutConstant;
    timeouts.WriteTotalTimeoutMultiplier = ours.WriteTotalTimeoutMultiplier;
    timeouts.WriteTotalTimeoutConstant = ours.WriteTotalTimeoutConstant;
}

// "COM12" becomes \\.\COM12; each doubled backslash in the literal is one escaped backslash.
std::string DevicePath(const std::string& commName) { return "\\\\.\\" + commName; }

}  // namespace serial::win32
