// TComm on a POSIX tty: opening, closing, sending and the line settings.
#include <termios.h>

#include <exception>
#include <new>

#include "serial/PortSession.h"
#include "serial/PosixLine.h"
#include "serial/ReadThread.h"
#include "serial/TComm.h"
#include "serial/WriteThread.h"

namespace serial {

// self_ holds a pointer to this component in shared ownership; the destructor drops it only after
// ClosePort has joined both threads.
TComm::TComm(kit::EventQueue& events) : events_(events), self_(std::make_shared<TComm*>(this)) {}

TComm::~TComm() {
    ClosePort();
    self_.reset();
}

void TComm::OpenPort() {
    if (IsOpen()) throw ECommsError("This serial port already opened");

    // The counter given to NewConnection also replaces the session's own, so both refer to one
    // count of queued chunks.
    auto queued = std::make_shared<std::atomic<uint32_t>>(0);
    auto session = std::make_unique<PortSession>(NewConnection(queued), sendIdle_);
    session->queuedChunks = queued;
    session->replyOnDelimiter = replyOnDelimiter_;
    switch (session->port.open(DevicePath(commName_))) {
        case PortHandle::OpenError::None: break;
        case PortHandle::OpenError::CannotOpen: throw ECommsError("Error opening serial port:" + commName_);
        case PortHandle::OpenError::NotCharDevice: throw ECommsError("File handle is not a comm handle ");
        case PortHandle::OpenError::NotTerminal: throw ECommsError("Cannot setup comm buffer");
    }
    // Discards bytes left waiting in either direction from before this opening.
    tcflush(session->port.fd(), TCIOFLUSH);
    sendIdle_ = true;
    // Stored before ApplyTimeouts and ApplyLineSettings, which dereference session_.
    session_ = std::move(session);

    ApplyTimeouts();
    ApplyLineSettings();
    posix::RequestLowLatency(session_->port.fd());

    if (!session_->createEvents()) {
        // Destroying the session closes the port again, so a failed open leaves the device free.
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
        // The read thread already runs and holds the session by reference, so it must be signalled
        // and joined before the session is destroyed.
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
    // Drops unread input; the join then waits until the read thread has seen the close event.
    tcflush(session_->port.fd(), TCIFLUSH);
    if (reader_.joinable()) reader_.join();
}

void TComm::HaltTransmitter() {
    session_->closeEvent.signal();
    // Unsent output is discarded, so the port counts as idle again before the write thread is
    // joined.
    tcflush(session_->port.fd(), TCOFLUSH);
    sendIdle_ = true;
    if (writer_.joinable()) writer_.join();
}

bool TComm::SendData(const uint8_t* data, uint16_t length) {
    if (!IsOpen() || length == 0) return false;
    try {
        // The bytes are copied into a block of their own, so the caller's buffer may be reused at
        // once; a failed allocation returns false instead of throwing.
        return session_->writes.push(std::vector<uint8_t>(data, data + length));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TComm::ApplyLineSettings() {
    if (!IsOpen()) return false;
    // The tty has no flag for dropping 0 bytes; the setting goes to the session's atomic copy,
    // where the threads read it.
    session_->ignoreNullChar = line_.IgnoreNullChar;
    return posix::ApplyLineSettings(session_->port.fd(), line_);
}

bool TComm::ApplyTimeouts() {
    if (!IsOpen()) return false;
    // Only stored in the session's atomics; no tty call is made, so once open this cannot fail.
    session_->setTimeouts(timeouts_);
    return true;
}

}  // namespace serial
