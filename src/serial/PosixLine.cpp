// termios2 (rather than termios) so that any rate, 1,000,000 included, can be
// set as a number with BOTHER.
#include "serial/PosixLine.h"

#include <asm/termbits.h>
#include <errno.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cstdlib>

namespace serial::posix {

namespace {

tcflag_t sizeFlag(TByteSize size) {
    switch (size) {
        case TByteSize::_5: return CS5;
        case TByteSize::_6: return CS6;
        case TByteSize::_7: return CS7;
        case TByteSize::_8: return CS8;
    }
    return CS8;
}

tcflag_t parityFlags(TParity parity) {
    switch (parity) {
        case TParity::None: return 0;
        case TParity::Odd: return PARENB | PARODD;
        case TParity::Even: return PARENB;
        case TParity::Mark: return PARENB | CMSPAR | PARODD;
        case TParity::Space: return PARENB | CMSPAR;
    }
    return 0;
}

// Modem-line ioctls do not exist on pseudo-terminals: not an error.
bool modemLine(int fd, int line, bool active) {
    if (ioctl(fd, active ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    return errno == ENOTTY || errno == EINVAL;
}

bool applyModemLines(int fd, const LineSettings& line) {
    // Handshake modes have no Linux equivalent for DTR and leave it active;
    // RTS handshake is CRTSCTS, and the toggle mode rests inactive.
    const bool dtr = line.DtrControl != TDtrControl::DtrDisable;
    const bool rts = line.RtsControl == TRtsControl::RtsEnable;
    bool ok = modemLine(fd, TIOCM_DTR, dtr);
    if (line.RtsControl != TRtsControl::RtsHandshake) ok = modemLine(fd, TIOCM_RTS, rts) && ok;
    return ok;
}

}  // namespace

// DSR flow and sensitivity, continue-on-XOFF, the XON/XOFF limits and the
// replacement character have no tty equivalent: they stay properties only.
bool ApplyLineSettings(int fd, const LineSettings& line) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;

    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK | IGNPAR |
                   IUCLC | IMAXBEL);
    // Bytes failing the parity check arrive as 0 bytes; the error is counted.
    if (line.ParityCheck) t.c_iflag |= INPCK;
    if (line.Outx_XonXoffFlow) t.c_iflag |= IXON;
    if (line.Inx_XonXoffFlow) t.c_iflag |= IXOFF;
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE | ICANON | ISIG | IEXTEN | NOFLSH | TOSTOP);

    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
    t.c_cflag |= CREAD | CLOCAL | sizeFlag(line.ByteSize) | parityFlags(line.Parity);
    // Two stop bits, or one and a half with five data bits.
    if (line.StopBits != TStopBits::_1) t.c_cflag |= CSTOPB;
    if (line.Outx_CtsFlow || line.RtsControl == TRtsControl::RtsHandshake) t.c_cflag |= CRTSCTS;
    // CIBAUD stays 0: the input rate follows the output rate.
    t.c_cflag |= BOTHER;
    t.c_ospeed = line.BaudRate;
    t.c_ispeed = line.BaudRate;

    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = line.XonChar;
    t.c_cc[VSTOP] = line.XoffChar;

    if (ioctl(fd, TCSETS2, &t) != 0) return false;
    const bool modemOk = applyModemLines(fd, line);
    // A driver may round the rate or keep its old one; 2 % is what a UART
    // frame tolerates.
    const uint32_t actual = CurrentBaudRate(fd);
    const bool rateOk = std::llabs(static_cast<long long>(actual) - line.BaudRate) * 50 <= line.BaudRate;
    return modemOk && rateOk;
}

uint32_t CurrentBaudRate(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}

void RequestLowLatency(int fd) {
    struct serial_struct s {};
    if (ioctl(fd, TIOCGSERIAL, &s) != 0) return;
    if (s.flags & ASYNC_LOW_LATENCY) return;
    s.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &s);
}

}  // namespace serial::posix
