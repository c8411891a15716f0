#pragma once
// The component's line settings and time-outs in the Windows serial API's
// structures. Only the fields the component owns are written; the others
// keep what the driver reported.
#include "serial/Win32Api.h"

#include <string>

#include "serial/CommTypes.h"

namespace serial::win32 {

// Binary mode always; the flag word is rebuilt from the settings alone
// (fAbortOnError stays 0, so a line error never stalls the port).
void FillDcb(DCB& dcb, const LineSettings& line);

void FillTimeouts(COMMTIMEOUTS& timeouts, const CommTimeouts& ours);

// The device path of a port name: "\\.\COM12" reaches ports above COM9 too.
std::string DevicePath(const std::string& commName);

}  // namespace serial::win32
