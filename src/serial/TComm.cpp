#include "serial/TComm.h"

#include <termios.h>

#include <exception>
#include <new>

#include "serial/PortSession.h"
#include "serial/PosixLine.h"
#include "serial/ReadThread.h"
#include "serial/WriteThread.h"

namespace serial {

TComm::TComm(kit::EventQueue& events) : events_(events), self_(std::make_shared<TComm*>(this)) {}

TComm::~TComm() {
    ClosePort();
    self_.reset();
}

void TComm::OpenPort() {
    if (IsOpen()) throw ECommsError("This serial port already opened");

    std::weak_ptr<TComm*> owner = self_;
    const uint64_t connection = ++connection_;
    auto queued = std::make_shared<std::atomic<uint32_t>>(0);
    auto post = [&queue = events_, owner, connection, queued](Notification n) {
        // Counts a chunk from its post until its event is run or dropped.
        std::shared_ptr<void> chunk;
        if (n.message == MSG_COMM_DATA) {
            ++*queued;
            chunk.reset(static_cast<void*>(nullptr), [queued](void*) { --*queued; });
        }
        queue.post([owner, connection, n = std::move(n), chunk = std::move(chunk)] {
            auto self = owner.lock();
            if (!self) return;
            TComm& comm = **self;
            if (comm.IsOpen() && comm.connection_ != connection) return;
            comm.HandleNotification(n);
        });
    };
    auto session = std::make_unique<PortSession>(std::move(post), sendIdle_);
    session->queuedChunks = queued;
    switch (session->port.open(DevicePath(commName_))) {
        case PortHandle::OpenError::None: break;
        case PortHandle::OpenError::CannotOpen: throw ECommsError("Error opening serial port:" + commName_);
        case PortHandle::OpenError::NotCharDevice: throw ECommsError("File handle is not a comm handle ");
        case PortHandle::OpenError::NotTerminal: throw ECommsError("Cannot setup comm buffer");
    }
    tcflush(session->port.fd(), TCIOFLUSH);
    sendIdle_ = true;
    session_ = std::move(session);

    ApplyTimeouts();
    ApplyLineSettings();
    posix::RequestLowLatency(session_->port.fd());

    if (!session_->createEvents()) {
        session_.reset();
        throw ECommsError("Unable to create event");
    }
    try {
        reader_ = StartReadThread(*session_);
    } catch (const std::exception&) {  // no thread, or no memory for its start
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
// soon as it is signalled, whatever they were waiting for.
void TComm::ClosePort() {
    if (!IsOpen()) return;
    HaltReceiver();
    HaltTransmitter();
    session_.reset();  // flushes, gives up exclusive use and closes the port
}

void TComm::HaltReceiver() {
    session_->closeEvent.signal();
    tcflush(session_->port.fd(), TCIFLUSH);
    if (reader_.joinable()) reader_.join();
}

void TComm::HaltTransmitter() {
    session_->closeEvent.signal();
    tcflush(session_->port.fd(), TCOFLUSH);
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
    session_->ignoreNullChar = line_.IgnoreNullChar;
    return posix::ApplyLineSettings(session_->port.fd(), line_);
}

bool TComm::ApplyTimeouts() {
    if (!IsOpen()) return false;
    session_->setTimeouts(timeouts_);
    return true;
}

void TComm::HandleNotification(const Notification& n) {
    // A handler may close the port or change the handlers: call a copy.
    switch (n.message) {
        case MSG_COMM_DATA:
            if (auto handler = OnReceiveData) handler(n.block.data(), static_cast<uint16_t>(n.value));
            break;
        case MSG_COMM_ERROR:
            if (auto handler = OnReceiveError) handler(n.value);
            break;
        case MSG_COMM_HANGUP:
            if (auto handler = OnRequestHangup) handler();
            break;
        case MSG_COMM_MODEM:
            if (auto handler = OnModemStateChange) handler(n.value);
            break;
        case MSG_COMM_TX_EMPTY:
            if (auto handler = OnSendDataEmpty) handler();
            break;
    }
}

}  // namespace serial
