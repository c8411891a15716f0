#pragma once
// The line settings of the component on a Linux tty.
#include <cstdint>

#include "serial/CommTypes.h"

namespace serial::posix {

// Raw binary mode with the given rate, frame, flow control and modem lines;
// reads wait for one byte (VMIN 1) and the descriptor is non-blocking.
// False when the driver refuses the settings or runs another rate.
bool ApplyLineSettings(int fd, const LineSettings& line);

// The rate the driver reports for the line, 0 when it cannot be read.
uint32_t CurrentBaudRate(int fd);

// Asks a USB-serial driver not to hold received bytes back for its latency
// timer (16 ms on FTDI adapters). Drivers that do not know it refuse; fine.
void RequestLowLatency(int fd);

}  // namespace serial::posix
