#pragma once
// The receive and transmit threads on Windows; what they do is said in
// ReadThread.h and WriteThread.h, which are the POSIX forms.
#include <thread>

#include "serial/Win32PortSession.h"

namespace serial {

constexpr DWORD kWin32ReadChunkSize = 2048;

// Waits on the close event, the comm events (line errors, carrier, ring)
// and the overlapped read; runs two steps above normal priority.
std::thread StartReadThread(PortSession& session);
// Waits on the close event and the queue; one step above normal.
std::thread StartWriteThread(PortSession& session);

}  // namespace serial
