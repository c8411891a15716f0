/*
 * Finds programmer ports on Linux. Candidates come from the USB tty names in sysfs or from the
 * operator's comma-separated globs and are sorted as text; each is kept only if stat shows a
 * character device whose major and minor a range of the kernel's tty driver table covers.
 * ScanPorts then probes the remaining terminals and, for those refused as held, asks PortHolder,
 * which looks in /proc/locks and then through every process's descriptors.
 */
#include "serial/PortDiscovery.h"

#include <fnmatch.h>
#include <glob.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "serial/PortHandle.h"

namespace serial {

namespace {

namespace fs = std::filesystem;

// A comma-separated list of paths and globs, as on Windows; each path
// once.
std::vector<std::string> globPaths(const std::string& list) {
    std::vector<std::string> paths;
    size_t start = 0;
    // The <= makes the item after the last comma count too: "a,,b" gives "a", "" and "b", and the
    // empty one is skipped.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string item = list.substr(start, comma - start);
        start = comma + 1;
        // An all-blank item becomes empty here, because erasing from npos clears the whole string.
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (item.empty()) continue;
        glob_t found{};
        // Without GLOB_NOCHECK a plain path that does not exist matches nothing, so missing ports
        // drop out; a port named by two items is kept once.
        if (glob(item.c_str(), 0, nullptr, &found) == 0)
            for (size_t i = 0; i < found.gl_pathc; ++i)
                if (std::find(paths.begin(), paths.end(), found.gl_pathv[i]) == paths.end())
                    paths.emplace_back(found.gl_pathv[i]);
        globfree(&found);
    }
    return paths;
}

// USB virtual serial ports: FTDI-style adapters and CDC-ACM devices.
std::vector<std::string> usbSerialPorts(const PortScanOptions& options) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(options.sysfsRoot) / "class" / "tty", error)) {
        const std::string name = entry.path().filename().string();
        if (fnmatch("ttyUSB*", name.c_str(), 0) == 0 || fnmatch("ttyACM*", name.c_str(), 0) == 0)
            paths.push_back((fs::path(options.devRoot) / name).string());
    }
    return paths;
}

// The whole text must be a number: "64x", "-1" and "" are rejected.
bool ParseNumber(const std::string& text, unsigned& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// "64" or "0-1048575".
bool ParseMinors(const std::string& text, TtyDriverRange& range) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!ParseNumber(text, range.minorFirst)) return false;
        range.minorLast = range.minorFirst;
        return true;
    }
    // A range must not run backwards: "5-3" is rejected.
    return ParseNumber(text.substr(0, dash), range.minorFirst) && ParseNumber(text.substr(dash + 1), range.minorLast) &&
           range.minorFirst <= range.minorLast;
}

std::vector<TtyDriverRange> ReadTtyDrivers(const std::string& file) {
    // A missing or unreadable file gives an empty table, so IsTtyDevice refuses every path and the
    // scan opens nothing.
    std::ifstream table(file);
    std::stringstream text;
    text << table.rdbuf();
    return ParseTtyDrivers(text.str());
}

}  // namespace

std::vector<TtyDriverRange> ParseTtyDrivers(const std::string& text) {
    std::vector<TtyDriverRange> drivers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string name, node, major, minors;
        TtyDriverRange range;
        // The first four fields are used and the type is ignored: "drv /dev/ttyX 188 0-511 serial"
        // gives major 188, minors 0 to 511.
        if (fields >> name >> node >> major >> minors && ParseNumber(major, range.major) && ParseMinors(minors, range))
            drivers.push_back(range);
    }
    return drivers;
}

bool IsTtyDevice(const std::string& path, const std::vector<TtyDriverRange>& drivers) {
    struct stat st {};
    // stat follows links, so a link is judged by the node it leads to.
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned major = ::major(st.st_rdev);
    const unsigned minor = ::minor(st.st_rdev);
    return std::any_of(drivers.begin(), drivers.end(), [&](const TtyDriverRange& d) {
        return d.major == major && d.minorFirst <= minor && minor <= d.minorLast;
    });
}

std::vector<std::string> CandidatePorts(const PortScanOptions& options) {
    std::vector<std::string> paths = options.pattern.empty() ? usbSerialPorts(options) : globPaths(options.pattern);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> ListFreePorts(const PortScanOptions& options) { return ScanPorts(options).free; }

PortScan ScanPorts(const PortScanOptions& options) {
    PortScan scan;
    const std::vector<TtyDriverRange> drivers = ReadTtyDrivers(options.ttyDriversFile);
    for (const std::string& path : CandidatePorts(options)) {
        if (!IsTtyDevice(path, drivers)) continue;
        // A given probe replaces ProbePortState, so such a scan never lists held ports.
        if (options.probe) {
            if (options.probe(path)) scan.free.push_back(path);
            continue;
        }
        switch (ProbePortState(path)) {
            case PortState::Free: scan.free.push_back(path); break;
            case PortState::Held: scan.held.push_back({path, PortHolder(path)}); break;
            case PortState::Unusable: break;
        }
    }
    return scan;
}

namespace {

// The process that holds a lock on the node (our programs lock the ports
// they open): /proc/locks names it with the node's device and inode
// ("1: FLOCK  ADVISORY  WRITE 4711 00:19:5 0 EOF").
std::string LockHolder(const std::string& port) {
    struct stat st {};
    if (stat(port.c_str(), &st) != 0) return {};
    // /proc/locks writes the device as hex major:minor and the inode in decimal: major 0, minor
    // 25, inode 5 give "00:19:5".
    char node[64];
    std::snprintf(node, sizeof node, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        if (!(fields >> number >> kind >> mode >> access >> pid >> where)) continue;
        // Only flock locks count; the first such entry on this node names the holder.
        if (kind == "FLOCK" && where == node) return pid;
    }
    return {};
}

std::string ProgramName(const std::string& pid) {
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    // The name is empty when the process has gone or its name cannot be read.
    return name.empty() ? "unknown" : name;
}

}  // namespace

std::string PortHolder(const std::string& port) {
    const std::string self = std::to_string(getpid());
    // Our own lock is skipped, so a port this process holds is never named as held by itself.
    if (const std::string pid = LockHolder(port); !pid.empty() && pid != self)
        return "PID " + pid + " (" + ProgramName(pid) + ")";
    // No lock: the first other process that has the terminal open.
    std::error_code error;
    // Descriptor links in /proc point at the resolved path, so links in the port name are resolved
    // first.
    const fs::path device = fs::canonical(port, error);
    if (error) return "another program";
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        // Only numeric entries of /proc are processes.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
        std::error_code ignored;
        // Descriptor lists that cannot be read are skipped without an error.
        for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", ignored)) {
            std::error_code unreadable;
            if (fs::read_symlink(fd.path(), unreadable) == device && !unreadable)
                return "PID " + pid + " (" + ProgramName(pid) + ")";
        }
    }
    return "another program";
}

std::optional<std::vector<std::string>> PresentPorts(const PortScanOptions& options) {
    // Only stat calls, no opening; the result here always holds a list, perhaps empty.
    const std::vector<TtyDriverRange> drivers = ReadTtyDrivers(options.ttyDriversFile);
    std::vector<std::string> present;
    for (const std::string& path : CandidatePorts(options))
        if (IsTtyDevice(path, drivers)) present.push_back(path);
    return present;
}

std::string ResolveTerminal(const std::string& name, const std::string& ttyDriversFile) {
    // The tty check follows links itself; canonical then gives the terminal's own path, or empty
    // when it fails.
    if (!IsTtyDevice(name, ReadTtyDrivers(ttyDriversFile))) return {};
    std::error_code error;
    const fs::path target = fs::canonical(name, error);
    return error ? std::string() : target.string();
}

}  // namespace serial
