#pragma once
// What the rest of the system sees of a channel's serial port. The real one
// is TComm; tests use an in-memory port. All events run on the UI thread.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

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

    ReceiveDataEvent OnReceiveData;
    ReceiveErrorEvent OnReceiveError;
    ModemStateChangeEvent OnModemStateChange;
    NotifyEvent OnRequestHangup;
    NotifyEvent OnSendDataEmpty;
};

}  // namespace serial
