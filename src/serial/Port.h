#pragma once
// What the rest of the system sees of a channel's serial port. The real one
// is TComm; tests use an in-memory port. All events run on the UI thread.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "serial/CommTypes.h"

namespace serial {

// Raised by OpenPort; its text is shown to the operator as it stands.
class ECommsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Port {
public:
    // Buffer holds BufferLength bytes followed by one 0 byte.
    using ReceiveDataEvent = std::function<void(const uint8_t* Buffer, uint16_t BufferLength)>;
    using ReceiveErrorEvent = std::function<void(uint32_t EventMask)>;
    using ModemStateChangeEvent = std::function<void(uint32_t ModemEvent)>;
    using NotifyEvent = std::function<void()>;

    virtual ~Port() = default;

    virtual const std::string& CommName() const = 0;
    virtual void SetCommName(const std::string& name) = 0;
    virtual void OpenPort() = 0;   // throws ECommsError
    virtual void ClosePort() = 0;  // never throws; harmless when closed
    virtual bool IsOpen() const = 0;
    // Copies the bytes; false when closed or length is 0.
    virtual bool SendData(const uint8_t* data, uint16_t length) = 0;

    // Whether a read ends as soon as a frame's closing delimiter has come
    // instead of after the quiet time; takes effect at the next OpenPort.
    // A port without a receive thread of its own ignores it.
    virtual void SetReplyOnDelimiter(bool /*on*/) {}
    // When the bytes of the delivery being handled were read (the read that
    // completed a frame, when the port ends reads on delimiters); valid
    // inside OnReceiveData.
    Stamp ReceivedAt() const { return receivedAt_; }

    ReceiveDataEvent OnReceiveData;
    ReceiveErrorEvent OnReceiveError;
    ModemStateChangeEvent OnModemStateChange;
    NotifyEvent OnRequestHangup;
    NotifyEvent OnSendDataEmpty;

protected:
    Stamp receivedAt_{};
};

}  // namespace serial
