#pragma once
// The port component's settings, its notifications and the values they
// carry. The numbers are those of the Windows serial API the component was
// first written for; the events still carry them.
#include <chrono>
#include <cstdint>
#include <vector>

namespace serial {

enum class TDtrControl { DtrEnable, DtrDisable, DtrHandshake };
enum class TRtsControl { RtsEnable, RtsDisable, RtsHandshake, RtsTransmissionAvailable };
enum class TByteSize { _5, _6, _7, _8 };
enum class TParity { None, Odd, Even, Mark, Space };
enum class TStopBits { _1, _1_5, _2 };

// The line properties, BaudRate to ReplacedChar, with the component's
// defaults.
struct LineSettings {
    uint32_t BaudRate = 9600;
    bool ParityCheck = false;
    bool Outx_CtsFlow = false;
    bool Outx_DsrFlow = false;
    TDtrControl DtrControl = TDtrControl::DtrEnable;
    bool DsrSensitivity = false;
    bool TxContinueOnXoff = true;
    bool Outx_XonXoffFlow = true;
    bool Inx_XonXoffFlow = true;
    bool ReplaceWhenParityError = false;
    bool IgnoreNullChar = false;
    TRtsControl RtsControl = TRtsControl::RtsEnable;
    uint16_t XonLimit = 500;
    uint16_t XoffLimit = 500;
    TByteSize ByteSize = TByteSize::_8;
    TParity Parity = TParity::None;
    TStopBits StopBits = TStopBits::_1;
    uint8_t XonChar = 0x11;
    uint8_t XoffChar = 0x13;
    uint8_t ReplacedChar = 0x00;

    bool operator==(const LineSettings&) const = default;
};

// The five time-outs, in milliseconds, with the component's defaults.
struct CommTimeouts {
    uint32_t ReadIntervalTimeout = 100;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
};

// What the threads post to the component.
enum CommMessage : unsigned {
    MSG_COMM_DATA = 1025,
    MSG_COMM_ERROR = 1026,
    MSG_COMM_HANGUP = 1027,
    MSG_COMM_MODEM = 1028,
    MSG_COMM_TX_EMPTY = 1029,
};

// Modem bits of OnModemStateChange.
constexpr uint32_t MODEM_EVENT_RLSD = 8;
constexpr uint32_t MODEM_EVENT_RING = 4;

// Line error flags of OnReceiveError.
constexpr uint32_t CE_RXOVER = 0x01;   // bytes lost: the input buffer was full
constexpr uint32_t CE_OVERRUN = 0x02;  // bytes lost: the UART was not read in time
constexpr uint32_t CE_RXPARITY = 0x04;
constexpr uint32_t CE_FRAME = 0x08;
constexpr uint32_t CE_BREAK = 0x10;

// A point on the monotonic clock: when bytes were read or handed over.
using Stamp = std::chrono::steady_clock::time_point;

struct Notification {
    CommMessage message = MSG_COMM_HANGUP;
    uint32_t value = 0;          // error flags or modem bits
    std::vector<uint8_t> block;  // MSG_COMM_DATA: the bytes, then one 0 byte
    Stamp at{};                  // MSG_COMM_DATA: when the chunk's last bytes were read
};

}  // namespace serial
