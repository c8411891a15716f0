#pragma once
// TComm: one serial port with its receive and transmit threads. The threads
// post everything that happens on the line to the UI thread's event queue,
// in order; the events (OnReceiveData, ...) run when the UI thread drains it.
// Events still queued when the port closes are delivered all the same; those
// of a destroyed component are dropped.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kit/EventQueue.h"
#include "serial/CommTypes.h"
#include "serial/Port.h"

namespace serial {

class PortSession;

class TComm : public Port {
public:
    explicit TComm(kit::EventQueue& events);
    // Closes the port if the owner has not.
    ~TComm() override;
    TComm(const TComm&) = delete;
    TComm& operator=(const TComm&) = delete;

    const std::string& CommName() const override { return commName_; }
    // Takes effect at the next OpenPort.
    void SetCommName(const std::string& name) override { commName_ = name; }

    void OpenPort() override;
    void ClosePort() override;
    bool IsOpen() const override { return session_ != nullptr; }
    bool SendData(const uint8_t* data, uint16_t length) override;
    // The POSIX receive thread ends a read when a frame's closing delimiter
    // has come; the Windows one keeps ending reads on the quiet time.
    void SetReplyOnDelimiter(bool on) override { replyOnDelimiter_ = on; }
    bool ReplyOnDelimiter() const { return replyOnDelimiter_; }
    // True while no handed-over block waits to be written.
    bool SendIdle() const { return sendIdle_; }

    // The line settings and time-outs as the driver is told them; false when
    // it refused (OpenPort goes on regardless).
    bool ApplyLineSettings();
    bool ApplyTimeouts();

    // ---- line properties: a change applies at once while open (setters
    // only for what the program changes) ----
    const LineSettings& Line() const { return line_; }
    uint32_t BaudRate() const { return line_.BaudRate; }
    void SetBaudRate(uint32_t v) { setLine(&LineSettings::BaudRate, v); }
    bool ParityCheck() const { return line_.ParityCheck; }
    bool Outx_CtsFlow() const { return line_.Outx_CtsFlow; }
    bool Outx_DsrFlow() const { return line_.Outx_DsrFlow; }
    TDtrControl DtrControl() const { return line_.DtrControl; }
    void SetDtrControl(TDtrControl v) { setLine(&LineSettings::DtrControl, v); }
    bool DsrSensitivity() const { return line_.DsrSensitivity; }
    bool TxContinueOnXoff() const { return line_.TxContinueOnXoff; }
    void SetTxContinueOnXoff(bool v) { setLine(&LineSettings::TxContinueOnXoff, v); }
    bool Outx_XonXoffFlow() const { return line_.Outx_XonXoffFlow; }
    void SetOutx_XonXoffFlow(bool v) { setLine(&LineSettings::Outx_XonXoffFlow, v); }
    bool Inx_XonXoffFlow() const { return line_.Inx_XonXoffFlow; }
    void SetInx_XonXoffFlow(bool v) { setLine(&LineSettings::Inx_XonXoffFlow, v); }
    bool ReplaceWhenParityError() const { return line_.ReplaceWhenParityError; }
    bool IgnoreNullChar() const { return line_.IgnoreNullChar; }
    void SetIgnoreNullChar(bool v) { setLine(&LineSettings::IgnoreNullChar, v); }
    TRtsControl RtsControl() const { return line_.RtsControl; }
    void SetRtsControl(TRtsControl v) { setLine(&LineSettings::RtsControl, v); }
    uint16_t XonLimit() const { return line_.XonLimit; }
    uint16_t XoffLimit() const { return line_.XoffLimit; }
    TByteSize ByteSize() const { return line_.ByteSize; }
    TParity Parity() const { return line_.Parity; }
    // Stored only: takes effect when the line settings are next applied.
    void SetParity(TParity v) { line_.Parity = v; }
    TStopBits StopBits() const { return line_.StopBits; }
    void SetStopBits(TStopBits v) { setLine(&LineSettings::StopBits, v); }
    uint8_t XonChar() const { return line_.XonChar; }
    void SetXonChar(uint8_t v) { setLine(&LineSettings::XonChar, v); }
    uint8_t XoffChar() const { return line_.XoffChar; }
    uint8_t ReplacedChar() const { return line_.ReplacedChar; }

    // ---- time-outs in ms: a change applies at once while open ----
    const CommTimeouts& Timeouts() const { return timeouts_; }
    uint32_t ReadIntervalTimeout() const { return timeouts_.ReadIntervalTimeout; }
    void SetReadIntervalTimeout(uint32_t v) { setTimeout(&CommTimeouts::ReadIntervalTimeout, v); }
    uint32_t ReadTotalTimeoutMultiplier() const { return timeouts_.ReadTotalTimeoutMultiplier; }
    uint32_t ReadTotalTimeoutConstant() const { return timeouts_.ReadTotalTimeoutConstant; }
    // A write that the driver takes only in part goes on with the rest, so
    // the write time-outs change nothing.
    uint32_t WriteTotalTimeoutMultiplier() const { return timeouts_.WriteTotalTimeoutMultiplier; }
    uint32_t WriteTotalTimeoutConstant() const { return timeouts_.WriteTotalTimeoutConstant; }

private:
    template <class T>
    void setLine(T LineSettings::*field, T value) {
        if (line_.*field == value) return;
        line_.*field = value;
        if (IsOpen()) ApplyLineSettings();
    }
    template <class T>
    void setTimeout(T CommTimeouts::*field, T value) {
        if (timeouts_.*field == value) return;
        timeouts_.*field = value;
        if (IsOpen()) ApplyTimeouts();
    }

    // A new connection's way to post to the UI thread; the events of the
    // earlier ones are dropped from now on (see connection_).
    // The poster of a new connection's notifications. With queuedChunks, it
    // counts each received chunk from its post until its event is run or
    // dropped, so the receive thread can hold back while too many wait.
    std::function<void(Notification)> NewConnection(std::shared_ptr<std::atomic<uint32_t>> queuedChunks = nullptr);
    // Runs on the UI thread for each notification the threads posted.
    void HandleNotification(const Notification& notification);
    void HaltReceiver();
    void HaltTransmitter();

    kit::EventQueue& events_;
    // Events hold it weakly: once the component is gone they find it expired.
    std::shared_ptr<TComm*> self_;
    // Counts the opens (UI thread only). An event of an earlier connection
    // that is still queued when the port has been opened again is dropped:
    // the old unit's hang-up must not close the new connection, nor its
    // bytes land in the new one.
    uint64_t connection_ = 0;
    std::string commName_ = "COM2";
    LineSettings line_;
    CommTimeouts timeouts_;
    std::atomic<bool> sendIdle_{true};
    bool replyOnDelimiter_ = false;
    std::unique_ptr<PortSession> session_;
    std::thread reader_, writer_;
};

}  // namespace serial
