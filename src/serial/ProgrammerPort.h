#pragma once
// The port of a programmer unit, configured as the main window's four
// instances PortComm1..PortComm4: 1,000,000 baud, 8 data bits, no parity,
// 2 stop bits, binary, no flow control, DTR and RTS inactive, and reads that
// end after 5 ms of quiet line.
#include <memory>

#include "kit/EventQueue.h"
#include "serial/TComm.h"

namespace serial {

std::unique_ptr<TComm> MakeProgrammerPort(kit::EventQueue& events);

}  // namespace serial
