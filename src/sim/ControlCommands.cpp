/*
 * Runs one control line against the Simulator and returns the single reply line. Words splits the
 * line, and ExecuteControl checks the command, the unit selector and the argument count before any
 * unit is touched. It then builds one action and runs it unit by unit. status is the exception: it
 * builds its text from Simulator::Status through StatusText and answers at once.
 */
#include "sim/ControlCommands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include "kit/IntText.h"
#include "sim/Simulator.h"

namespace sim {

const char kControlHelp[] =
    "Control commands (one a line on standard input or the --control FIFO; U is the\n"
    "number in the port's name, or 'all'; each command is answered by one line,\n"
    "\"ok\", \"ok <details>\" or \"error: <reason>\"):\n"
    "Every unit starts plugged, with a blank chip in its socket.\n"
    "  insert U [KIND]         put a fresh chip (default blank) in the socket; a unit\n"
    "                          holding a complete download with chip detection on\n"
    "                          programs it by itself and sends its report frames\n"
    "  remove U                take the chip out of the socket\n"
    "  chip U KIND             make the chip in the socket blank, full, protected\n"
    "                          (read protection: blank check answers 0x13) or\n"
    "                          wprotected (write protection: 0x10)\n"
    "  start U                 press the unit's start key: program the chip in the\n"
    "                          socket from the download by itself\n"
    "  version U VER           report VER as the firmware version from now on\n"
    "  model U TEXT            report TEXT as the model name from now on\n"
    "  fault U KIND [COMMAND]  misbehave when answering COMMAND (default: every\n"
    "                          command) until cleared. KIND: silent, badsum (on a\n"
    "                          report frame: its header sum), badescape,\n"
    "                          code=0xNN, garbage (bytes before the\n"
    "                          reply), delay=MS, hangup (once: close the port and\n"
    "                          remove its link), flood (16384 bytes without a frame\n"
    "                          instead of the reply). COMMAND: ident, auto (the\n"
    "                          unit's own programming run), a command code such as\n"
    "                          0x95, or a chip operation with its sub-function\n"
    "                          such as 0x93:5\n"
    "  clear U                 drop all faults of the unit\n"
    "  unplug U                hang up now: close the port and remove its link\n"
    "  plug U                  open a new port under the same link\n"
    "  status U                ok unit=U plugged=yes|no port=PATH identity=\"TEXT\"\n"
    "                          chip=none|blank|full|protected|wprotected\n"
    "                          download=none|partial|ready good=N failed=N\n"
    "                          frames=N (frames taken from the line) faults=...\n"
    "                          [lost=N: bytes lost in the unit's --turnaround]\n"
    "                          [serials=0x...,0x...: what its own numbering wrote\n"
    "                          into its good chips since its download, last 64];\n"
    "                          for all, the units' texts joined by \"; \"\n"
    "  help                    list the commands\n"
    "  quit                    end the simulator (its links are removed)\n";

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The text after the first n words.
std::string RestAfter(const std::string& line, size_t n) {
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos) return {};
    }
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) return {};
    const size_t end = line.find_last_not_of(" \t\r\n");
    return line.substr(at, end - at + 1);
}

// Neither Ok nor Error ever asks the simulator to quit.
ControlReply Ok(std::string details = {}) { return {details.empty() ? "ok" : "ok " + details, false}; }
ControlReply Error(const std::string& why) { return {"error: " + why, false}; }

// " serials=0x00001000,0x00001004": the numbers the unit's own numbering wrote, when any.
std::string SerialsText(const std::vector<uint32_t>& serials) {
    std::string text;
    for (const uint32_t serial : serials) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", serial);
        text += (text.empty() ? " serials=" : ",") + std::string(hex);
    }
    return text;
}

// lost= appears only when bytes were lost, and serials= only when there are numbers to list. A
// socket without a chip shows "none", whatever the stored kind.
std::string StatusText(const LineStatus& s) {
    const UnitStatus& u = s.unitStatus;
    std::string faults;
    for (const auto& f : u.faults) faults += (faults.empty() ? "" : ",") + f;
    return "unit=" + std::to_string(s.unit) + " plugged=" + (s.plugged ? "yes" : "no") + " port=" + s.port.string() +
           " identity=\"" + u.identity + "\" chip=" + (u.chipPresent ? ChipKindName(u.chip) : "none") +
           " download=" + u.download + " good=" + std::to_string(u.good) + " failed=" + std::to_string(u.failed) +
           " frames=" + std::to_string(u.frames) + " faults=" + (faults.empty() ? "none" : faults) +
           (s.lostBytes > 0 ? " lost=" + std::to_string(s.lostBytes) : "") + SerialsText(u.serials);
}

}  // namespace

ControlReply ExecuteControl(Simulator& sim, const std::string& line) {
    const auto words = Words(line);
    // A blank line, or one whose first word starts with '#', gets an empty reply, which means
    // nothing is answered.
    if (words.empty() || words[0][0] == '#') return {};
    const std::string& command = words[0];
    if (command == "help")
        return Ok("commands: insert remove chip start version model fault clear unplug plug status help quit");
    if (command == "quit") return {"ok", true};

    static const char* const kUnitCommands[] = {"insert", "remove", "chip",   "start", "version", "model",
                                                "fault",  "clear",  "unplug", "plug",  "status"};
    if (std::find(std::begin(kUnitCommands), std::end(kUnitCommands), command) == std::end(kUnitCommands))
        return Error("unknown command '" + command + "' (try help)");
    if (words.size() < 2) return Error("usage: " + command + " U ...");
    std::vector<int> units;
    // "all" selects units 0..UnitCount()-1 in order. Otherwise U must be a whole number in that
    // range.
    if (words[1] == "all") {
        for (int u = 0; u < sim.UnitCount(); ++u) units.push_back(u);
    } else {
        const auto u = kit::TryStrToInt(words[1]);
        if (!u || *u < 0 || *u >= sim.UnitCount())
            return Error("no unit '" + words[1] + "' (units are 0 to " + std::to_string(sim.UnitCount() - 1) + ")");
        units.push_back(*u);
    }

    std::function<std::string(int)> action;
    if (command == "insert" || command == "chip") {
        const bool insert = command == "insert";
        if (words.size() > 3 || (!insert && words.size() != 3))
            return Error(insert ? "usage: insert U [blank|full|protected|wprotected]"
                                : "usage: chip U blank|full|protected|wprotected");
        // insert without a kind puts in a blank chip.
        const auto kind = words.size() == 3 ? ParseChipKind(words[2]) : std::optional<ChipKind>(ChipKind::Blank);
        if (!kind) return Error("unknown chip kind '" + words[2] + "' (blank, full, protected, wprotected)");
        action = [&, insert, k = *kind](int u) { return insert ? sim.Insert(u, k) : sim.SetChip(u, k); };
    } else if (command == "remove" || command == "clear" || command == "unplug" || command == "plug" ||
               command == "start") {
        if (words.size() != 2) return Error("usage: " + command + " U");
        // start has no test of its own: it is the case left over, so it falls through to
        // PressStart.
        action = [&](int u) {
            if (command == "remove") return sim.Remove(u);
            if (command == "clear") return sim.Clear(u);
            if (command == "unplug") return sim.Unplug(u);
            if (command == "plug") return sim.Plug(u);
            return sim.PressStart(u);
        };
    } else if (command == "version") {
        if (words.size() != 3) return Error("usage: version U VER");
        action = [&](int u) { return sim.SetVersion(u, words[2]); };
    } else if (command == "model") {
        // model takes the rest of the line, so its text may contain spaces; version takes exactly
        // one word.
        const std::string text = RestAfter(line, 2);
        if (text.empty()) return Error("usage: model U TEXT");
        action = [&, text](int u) { return sim.SetModel(u, text); };
    } else if (command == "fault") {
        if (words.size() < 3 || words.size() > 4) return Error("usage: fault U KIND [COMMAND]");
        std::string why;
        // An omitted COMMAND reaches ParseFault as an empty string.
        const auto fault = ParseFault(words[2], words.size() == 4 ? words[3] : "", why);
        if (!fault) return Error(why);
        action = [&, f = *fault](int u) { return sim.AddFault(u, f); };
    } else {  // status
        if (words.size() != 2) return Error("usage: status U");
        std::string text;
        // Joins the units' texts with "; ".
        for (const int u : units) text += (text.empty() ? "" : "; ") + StatusText(*sim.Status(u));
        return Ok(text);
    }
    // Units are handled in order, and the first error stops the loop. With "all", the units before
    // the failing one keep their change.
    for (const int u : units) {
        const std::string why = action(u);
        if (!why.empty()) return Error(why);
    }
    return Ok();
}

}  // namespace sim
