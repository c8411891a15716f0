#pragma once
// Faults a unit can be told to show when it answers: silence, a bad
// checksum or escape, an error code, garbage, delay, a hang-up or a flood of
// bytes without a frame. Each applies to the commands its filter matches
// and stays until the unit's faults are cleared; a hang-up fires once.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sim/Packets.h"

namespace sim {

// What a unit is answering.
struct CommandKey {
    enum class Kind { Identify, Auto, Packet };
    Kind kind = Kind::Packet;
    uint8_t code = 0;        // packet commands
    uint16_t parameter = 0;  // the chip operation's sub-function
};

struct CommandFilter {
    enum class Kind { Any, Identify, Auto, Packet };
    Kind kind = Kind::Any;
    uint8_t code = 0;
    std::optional<uint16_t> subFunction;  // only for the chip operation

    bool matches(const CommandKey& key) const;
    std::string text() const;
};

enum class FaultKind { Silent, BadSum, BadEscape, Code, Garbage, Delay, Hangup, Flood };

struct Fault {
    FaultKind kind = FaultKind::Silent;
    uint8_t code = 0;  // Code
    int delayMs = 0;   // Delay
    CommandFilter filter;

    std::string text() const;
};

constexpr size_t kFloodBytes = 16384;  // more than the front-end's 15,360-byte receive buffer
constexpr size_t kGarbageBytes = 48;

// kind: silent, badsum, badescape, code=0xNN, garbage, delay=MS, hangup,
// flood. command: empty (every command), "ident", "auto", a code such as
// "0x95", or a chip operation with its sub-function such as "0x93:5".
std::optional<Fault> ParseFault(const std::string& kind, const std::string& command, std::string& error);

// The emissions a unit sends for key once its matching faults are applied;
// command is the packet's first eight bytes (echoed in an error code
// reply). A hang-up fault is removed when it fires. The autonomous run's
// error code is applied by the run itself, not here.
std::vector<Emission> ApplyFaults(std::vector<Fault>& faults, const CommandKey& key, const uint8_t* command,
                                  std::vector<Emission> normal, std::mt19937& random);

}  // namespace sim
