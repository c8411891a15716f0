#pragma once
// The receive and transmit threads on Windows; what they do is said in
// ReadThread.h and WriteThread.h, which are the POSIX forms.
#include <thread>

#include "serial/Win32PortSession.h"

namespace serial {

constexpr DWORD kWin32ReadChunkSize = 2048;
constexpr uint32_t kWin32MaxQueuedChunks = 32;

// Cancels an overlapped operation and waits, for a while, until the driver
// has let go of its record and buffer. False when it has not: the caller
// must then leave that memory allocated rather than free it under the
// driver (a thread is never terminated instead).
bool CancelAndWait(HANDLE port, OVERLAPPED& record);

// Waits on the close event, the comm events (line errors, carrier, ring)
// and the overlapped read; runs two steps above normal priority.
std::thread StartReadThread(PortSession& session);
// Waits on the close event and the queue; one step above normal.
std::thread StartWriteThread(PortSession& session);

}  // namespace serial
