#pragma once
// TWriteThread: writes the handed-over blocks in order, announces an empty
// queue (MSG_COMM_TX_EMPTY) once at start and after each run of writes, and
// ends at once when the port closes, even in the middle of a block.
#include <thread>

#include "serial/PortSession.h"

namespace serial {

std::thread StartWriteThread(PortSession& session);

}  // namespace serial
