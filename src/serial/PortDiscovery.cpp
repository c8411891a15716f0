/*
 * Lists possible programmer ports and keeps those that can be opened now. CandidatePorts takes
 * either the USB serial names under the sysfs tty class, mapped to the device root, or the
 * pattern's matches, and sorts them as text; ListFreePorts runs ProbePort on each in that order
 * and keeps those it accepts.
 */
#include "serial/PortDiscovery.h"

#include <fnmatch.h>
#include <glob.h>

#include <algorithm>
#include <filesystem>

#include "serial/PortHandle.h"

namespace serial {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> globPaths(const std::string& pattern) {
    std::vector<std::string> paths;
    glob_t found{};
    // The whole pattern is one glob here; no match or a glob error leaves the list empty.
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i) paths.emplace_back(found.gl_pathv[i]);
    globfree(&found);
    return paths;
}

// USB virtual serial ports: FTDI-style adapters and CDC-ACM devices.
std::vector<std::string> usbSerialPorts(const PortScanOptions& options) {
    std::vector<std::string> paths;
    std::error_code error;
    // With the error-code overload a missing sysfs directory gives no candidates instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(fs::path(options.sysfsRoot) / "class" / "tty", error)) {
        const std::string name = entry.path().filename().string();
        if (fnmatch("ttyUSB*", name.c_str(), 0) == 0 || fnmatch("ttyACM*", name.c_str(), 0) == 0)
            paths.push_back((fs::path(options.devRoot) / name).string());
    }
    return paths;
}

}  // namespace

std::vector<std::string> CandidatePorts(const PortScanOptions& options) {
    std::vector<std::string> paths = options.pattern.empty() ? usbSerialPorts(options) : globPaths(options.pattern);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> ListFreePorts(const PortScanOptions& options) {
    std::vector<std::string> free;
    for (const std::string& path : CandidatePorts(options))
        if (ProbePort(path)) free.push_back(path);
    return free;
}

}  // namespace serial
