#pragma once
// The line-based control channel: one command per line, one reply line per
// command ("ok", "ok <details>" or "error: <reason>").
#include <string>

namespace sim {

class Simulator;

struct ControlReply {
    std::string text;   // empty for a blank or comment line: nothing to answer
    bool quit = false;  // the command asked the simulator to end
};

ControlReply ExecuteControl(Simulator& simulator, const std::string& line);

// The commands, for --help.
extern const char kControlHelp[];

}  // namespace sim
