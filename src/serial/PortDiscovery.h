#pragma once
// Finding the programmer ports: the USB virtual serial ports of the machine
// (ttyUSB*, ttyACM* in sysfs), or the paths an operator's glob names, that
// can be opened right now. Sorted as text, as the port list shows them.
#include <string>
#include <vector>

namespace serial {

struct PortScanOptions {
    // A glob of device paths; when set it replaces the USB candidates.
    std::string pattern;
    // Where sysfs and the device nodes are; tests point them at fake trees.
    std::string sysfsRoot = "/sys";
    std::string devRoot = "/dev";
};

// The device paths that may be programmer ports, sorted as text.
std::vector<std::string> CandidatePorts(const PortScanOptions& options);

// The candidates that open now and that nobody holds, sorted as text. The
// probe closes each port again at once and leaves no lock behind.
std::vector<std::string> ListFreePorts(const PortScanOptions& options);

}  // namespace serial
