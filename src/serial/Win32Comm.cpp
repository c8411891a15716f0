// TComm on a Windows serial port: opening, closing, sending and the line
// settings, with the device opened for overlapped input and output.
#include <exception>
#include <new>

#include "serial/TComm.h"
#include "serial/Win32Line.h"
#include "serial/Win32PortSession.h"
#include "serial/Win32Threads.h"

namespace serial {

TComm::TComm(kit::EventQueue& events) : events_(events), self_(std::make_shared<TComm*>(this)) {}

TComm::~TComm() {
    ClosePort();
    self_.reset();
}

void TComm::OpenPort() {
    if (IsOpen()) throw ECommsError("This serial port already opened");

    const HANDLE port = CreateFileA(win32::DevicePath(commName_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) throw ECommsError("Error opening serial port:" + commName_);
    if (GetFileType(port) != FILE_TYPE_CHAR) {
        CloseHandle(port);
        throw ECommsError("File handle is not a comm handle ");
    }
    if (!SetupComm(port, 4096, 4096)) {
        CloseHandle(port);
        throw ECommsError("Cannot setup comm buffer");
    }
    std::unique_ptr<PortSession> session;
    try {
        auto queued = std::make_shared<std::atomic<uint32_t>>(0);
        session = std::make_unique<PortSession>(NewConnection(queued), sendIdle_);
        session->queuedChunks = queued;
    } catch (const std::bad_alloc&) {
        CloseHandle(port);
        throw;
    }
    session->port = port;  // the session closes it from here on
    PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    sendIdle_ = true;
    session_ = std::move(session);

    ApplyTimeouts();
    ApplyLineSettings();

    if (!session_->createEvents()) {
        session_.reset();
        throw ECommsError("Unable to create event");
    }
    try {
        reader_ = StartReadThread(*session_);
    } catch (const std::exception&) {
        session_.reset();
        throw ECommsError("Unable to create read thread");
    }
    try {
        writer_ = StartWriteThread(*session_);
    } catch (const std::exception&) {
        HaltReceiver();
        session_.reset();
        throw ECommsError("Unable to create write thread");
    }
}

// Both threads wait on the close event besides the port, so they end as
// soon as it is signalled: no time limit and no forced termination, which
// could leave the driver writing into a thread's freed buffer.
void TComm::ClosePort() {
    if (!IsOpen()) return;
    HaltReceiver();
    HaltTransmitter();
    session_.reset();  // closes the port and the events
}

void TComm::HaltReceiver() {
    session_->closeEvent.signal();
    PurgeComm(session_->port, PURGE_RXABORT | PURGE_RXCLEAR);
    if (reader_.joinable()) reader_.join();
}

void TComm::HaltTransmitter() {
    session_->closeEvent.signal();
    PurgeComm(session_->port, PURGE_TXABORT | PURGE_TXCLEAR);
    sendIdle_ = true;
    if (writer_.joinable()) writer_.join();
}

bool TComm::SendData(const uint8_t* data, uint16_t length) {
    if (!IsOpen() || length == 0) return false;
    try {
        return session_->writes.push(std::vector<uint8_t>(data, data + length));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TComm::ApplyLineSettings() {
    if (!IsOpen()) return false;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(session_->port, &dcb)) return false;
    win32::FillDcb(dcb, line_);
    return SetCommState(session_->port, &dcb) != 0;
}

bool TComm::ApplyTimeouts() {
    if (!IsOpen()) return false;
    COMMTIMEOUTS timeouts{};
    if (!GetCommTimeouts(session_->port, &timeouts)) return false;
    win32::FillTimeouts(timeouts, timeouts_);
    return SetCommTimeouts(session_->port, &timeouts) != 0;
}

}  // namespace serial
