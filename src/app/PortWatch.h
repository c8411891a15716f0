#pragma once
// What the hot-plug watch remembers between its looks at the port folders
// (MainForm::WatchPorts, HotPlug.cpp): the ports seen last time, and the
// ports that appeared and are still to be opened.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Ticks of the 10 ms timer between two looks: four a second.
inline constexpr int kWatchTicks = 25;
// A port that appeared is tried this many looks in a row: its node may come
// a moment before its access rights.
inline constexpr int kOpenAttempts = 4;

struct PortWatch {
    int ticks = 0;
    // The ports there at the last look; none before the first.
    std::optional<std::vector<std::string>> known;
    // Appeared ports not yet opened, with the attempts left.
    std::map<std::string, int> pending;
    // Ports another program held at the scan: tried again at each look,
    // once they are free, for as long as they are there.
    std::vector<std::string> held;
};

}  // namespace app
