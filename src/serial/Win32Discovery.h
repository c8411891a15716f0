#pragma once
// The pieces of the Windows port scan (PortDiscovery.h), open for tests.
#include "serial/Win32Api.h"

#include <string>
#include <vector>

namespace serial::win32 {

// One value of the SERIALCOMM key: the device that made the port, and the
// port's name.
struct SerialCommEntry {
    std::string device;  // the value's name, "\Device\VCP0"
    std::string port;    // its data, "COM7"
};

// The values of root\key in the order the registry returns them; none when
// the key cannot be opened. Values that are not strings are skipped.
std::vector<SerialCommEntry> ReadSerialComm(HKEY root, const std::string& key);

// The units' USB virtual ports: devices whose name begins "\Device\VCP"
// (case matters, as the driver writes it).
bool IsProgrammerDevice(const std::string& device);

// '*' and '?' globs, letters compared without case as Windows names are.
bool GlobMatches(const std::string& pattern, const std::string& name);

// The ports an operator's list names: each comma-separated item is a port
// name, or a glob matched against the registry's ports. Duplicates dropped.
std::vector<std::string> PortsNamed(const std::string& list, const std::vector<SerialCommEntry>& entries);

}  // namespace serial::win32
