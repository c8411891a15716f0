#pragma once
// TReadThread: takes received bytes from the port and posts them in chunks
// of 1 to 2048 bytes, each ended by the read time-outs (5 ms of quiet line
// for the programmer ports) or a full buffer; with the session's
// replyOnDelimiter (POSIX only) also as soon as a frame's closing delimiter
// has been read. Each chunk carries the time its last bytes were read.
// Line errors and modem-line changes are posted before the bytes they came
// with; a line that goes away or a failing call posts one hang-up and ends
// the thread.
#include <thread>

#include "serial/PortSession.h"

namespace serial {

constexpr size_t kReadChunkSize = 2048;
// Received chunks that may wait for the UI thread (64 KB) before the thread
// stops reading from the port.
constexpr uint32_t kMaxQueuedChunks = 32;

std::thread StartReadThread(PortSession& session);

}  // namespace serial
