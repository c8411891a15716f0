#include <algorithm>
#include <cctype>

#include "serial/PortDiscovery.h"
#include "serial/Win32Discovery.h"
#include "serial/Win32Line.h"

namespace serial {

namespace win32 {

std::vector<SerialCommEntry> ReadSerialComm(HKEY root, const std::string& key) {
    std::vector<SerialCommEntry> entries;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return entries;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameLength = sizeof name;
        BYTE data[256];
        DWORD dataLength = sizeof data - 1;  // room for a terminator the registry may leave out
        DWORD type = 0;
        const LONG rc = RegEnumValueA(opened, index, name, &nameLength, nullptr, &type, data, &dataLength);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS || type != REG_SZ) continue;  // too long for a port name, or not text
        std::string port(reinterpret_cast<const char*>(data), dataLength);
        port.resize(std::min(port.size(), port.find('\0')));
        if (!port.empty()) entries.push_back({std::string(name, nameLength), port});
    }
    RegCloseKey(opened);
    return entries;
}

bool IsProgrammerDevice(const std::string& device) { return device.rfind("\\Device\\VCP", 0) == 0; }

bool GlobMatches(const std::string& pattern, const std::string& name) {
    // Iterative match with one back-track point: linear in practice.
    size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> PortsNamed(const std::string& list, const std::vector<SerialCommEntry>& entries) {
    std::vector<std::string> ports;
    auto add = [&ports](const std::string& port) {
        if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
    };
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string item = list.substr(start, comma - start);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        start = comma + 1;
        if (item.empty()) continue;
        if (item.find_first_of("*?") == std::string::npos) {
            add(item);
            continue;
        }
        for (const SerialCommEntry& entry : entries)
            if (GlobMatches(item, entry.port)) add(entry.port);
    }
    return ports;
}

}  // namespace win32

std::vector<std::string> CandidatePorts(const PortScanOptions& options) {
    const HKEY root = options.registryInCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const std::vector<win32::SerialCommEntry> entries = win32::ReadSerialComm(root, options.registryKey);
    std::vector<std::string> ports;
    if (!options.pattern.empty()) {
        ports = win32::PortsNamed(options.pattern, entries);
    } else {
        for (const auto& entry : entries)
            if (options.allPorts || win32::IsProgrammerDevice(entry.device)) ports.push_back(entry.port);
    }
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

// Every user may open a COM port: there is no group to name.
std::string NoPortHint() { return {}; }

std::vector<std::string> ListFreePorts(const PortScanOptions& options) { return ScanPorts(options).free; }

PortScan ScanPorts(const PortScanOptions& options) {
    PortScan scan;
    for (const std::string& port : CandidatePorts(options)) {
        if (options.probe) {
            if (options.probe(port)) scan.free.push_back(port);
            continue;
        }
        switch (ProbePortState(port)) {
            case PortState::Free: scan.free.push_back(port); break;
            case PortState::Held: scan.held.push_back({port, PortHolder(port)}); break;
            case PortState::Unusable: break;
        }
    }
    return scan;
}

// Opened without sharing: a port that any program holds, this one included,
// refuses. A COM port is opened for one handle at a time: another program's open
// handle makes the open fail with access denied.
PortState ProbePortState(const std::string& port) {
    const HANDLE handle = CreateFileA(win32::DevicePath(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_ACCESS_DENIED ? PortState::Held : PortState::Unusable;
    CloseHandle(handle);
    return PortState::Free;
}

// The system does not name a device's holder to a program without rights.
std::string PortHolder(const std::string&) { return "another program"; }

// The candidates the registry lists now: the system adds a unit's port
// there when it arrives and takes it out when it leaves. Nothing is opened,
// so the watch may look a few times a second; the window's device
// notifications make it look at once. Ports named by a list are taken as
// there.
std::optional<std::vector<std::string>> PresentPorts(const PortScanOptions& options) { return CandidatePorts(options); }

std::string ResolveTerminal(const std::string& name, const std::string&) { return name; }

}  // namespace serial
