#pragma once
// Finding the programmer ports: the USB virtual serial ports of the machine
// (ttyUSB*, ttyACM* in sysfs; on Windows the \Device\VCP ports of the
// registry's SERIALCOMM key), or the ports an operator's pattern names,
// that can be opened right now. Sorted as text, as the port list shows
// them. The pattern is a comma-separated list, each item a path or a glob
// (/dev/ttyUSB0,/dev/ttyACM*); on Windows each item is a port name (COM5)
// or a glob matched against the ports the registry lists (COM*).
// Only terminals are ever opened: opening some devices has effects (a
// watchdog starts counting), so a path is first checked by its device
// number against the kernel's tty drivers.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace serial {

struct PortScanOptions {
    // Device paths and globs, separated by commas; when set they replace
    // the USB candidates.
    std::string pattern;
    // Where sysfs and the device nodes are; tests point them at fake trees.
    std::string sysfsRoot = "/sys";
    std::string devRoot = "/dev";
    // The kernel's table of tty drivers and their device numbers.
    std::string ttyDriversFile = "/proc/tty/drivers";
    // Opens, checks and closes one terminal; empty: ProbePort.
    std::function<bool(const std::string&)> probe = nullptr;

    // Windows: the key under HKEY_LOCAL_MACHINE whose values name the
    // serial ports (value name the device, data the port name), ...
    std::string registryKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
    // ... under HKEY_CURRENT_USER instead, where tests write their own.
    bool registryInCurrentUser = false;
    // Every port of the key, not only the units' USB virtual ports
    // (devices named \Device\VCP...).
    bool allPorts = false;
};

// The device numbers one tty driver serves.
struct TtyDriverRange {
    unsigned major = 0;
    unsigned minorFirst = 0;
    unsigned minorLast = 0;
};

// The ranges in the text of /proc/tty/drivers (name, node, major, minor or
// first-last, type on each line); malformed lines are skipped.
std::vector<TtyDriverRange> ParseTtyDrivers(const std::string& text);

// True when path, links followed, is a character device whose number a tty
// driver serves. Looks at the node only; never opens it.
bool IsTtyDevice(const std::string& path, const std::vector<TtyDriverRange>& drivers);

// The device paths that may be programmer ports, sorted as text.
std::vector<std::string> CandidatePorts(const PortScanOptions& options);

// Why the scan may have found nothing although units are plugged in (the
// user lacks the serial ports' group); empty when nothing is known.
std::string NoPortHint();

// The candidates that are terminals, open now and that nobody holds, sorted
// as text. The probe closes each port again at once and leaves no lock
// behind. Without a readable driver table nothing is opened.
std::vector<std::string> ListFreePorts(const PortScanOptions& options);

// A port another program holds, and who: "PID 4711 (rombexzoz-cli)", or
// "another program" where the system does not tell (Windows, or a process
// of another user).
struct HeldPort {
    std::string port;
    std::string holder;
};

struct PortScan {
    std::vector<std::string> free;  // as ListFreePorts
    std::vector<HeldPort> held;     // the terminals another program holds, sorted as text
};

// ListFreePorts, with the ports that were refused because another program
// holds them (with options.probe set, none is taken as held).
PortScan ScanPorts(const PortScanOptions& options);

enum class PortState { Free, Held, Unusable };
// Opens the port and closes it at once: free, held by another program (its
// lock, or its exclusive use), or not usable at all.
PortState ProbePortState(const std::string& port);

// Who holds the port: "PID N (PROGRAM)" for the first other process that
// has it open; "another program" when none can be seen.
std::string PortHolder(const std::string& port);

// The candidates that are terminals now, sorted as text, found by looking
// only (a directory listing and a stat each; on Windows the registry's list
// of serial ports): nothing is opened, so a watch may ask a few times a
// second without disturbing any device.
std::optional<std::vector<std::string>> PresentPorts(const PortScanOptions& options);

// The terminal a stable name (a link such as /dev/serial/by-path/...) leads
// to now, links followed; empty when it leads to none. Never opens it. On
// Windows a port name is its own terminal.
std::string ResolveTerminal(const std::string& name, const std::string& ttyDriversFile = "/proc/tty/drivers");

}  // namespace serial
