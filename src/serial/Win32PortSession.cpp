/*
 * Releases what one port session owns: an event handle, and the port once its pending input and
 * output are purged.
 */
#include "serial/Win32PortSession.h"

namespace serial {

EventHandle::~EventHandle() {
    if (handle_) CloseHandle(handle_);
}

// Creates at most once; a later call keeps the existing handle.
bool EventHandle::create(bool manualReset, bool signalled) {
    if (!handle_) handle_ = CreateEventA(nullptr, manualReset, signalled, nullptr);
    return handle_ != nullptr;
}

PortSession::~PortSession() {
    if (port == INVALID_HANDLE_VALUE) return;
    PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    CloseHandle(port);
}

}  // namespace serial
