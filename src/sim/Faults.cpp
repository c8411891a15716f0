/*
 * Turns fault text into Fault records, renders them back as text, and rewrites the emissions a
 * unit planned for a command. ParseFault splits the kind at '=' and reads the command with
 * ParseFilter. ApplyFaults gathers the faults whose filter matches the key and applies them in a
 * fixed order: a hang-up replaces everything, silence empties the reply, a flood or an error code
 * replaces it, a bad checksum or escape spoils each packet, garbage is put in front, and every
 * delay shifts all emissions.
 */
#include "sim/Faults.h"

#include <algorithm>
#include <cstdio>

#include "kit/IntText.h"

namespace sim {

namespace {

// Prints at least two hex digits, so 5 gives "0x05" and a 16-bit sub-function such as 0x1234 gives
// "0x1234"; eight chars hold the longest of these and its terminator.
std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Any integer outside 0..255 is refused, so a sub-function is also limited to one byte here even
// though the filter field holds 16 bits.
std::optional<uint8_t> ParseByte(const std::string& text) {
    const auto v = kit::TryStrToInt(text);
    if (!v || *v < 0 || *v > 0xFF) return std::nullopt;
    return static_cast<uint8_t>(*v);
}

// An empty command leaves the default Any kind, matching every command. Otherwise the text before
// a colon is the code and the text after it the sub-function; with no colon, substr takes the
// whole text.
std::optional<CommandFilter> ParseFilter(const std::string& command) {
    CommandFilter f;
    if (command.empty()) return f;
    if (command == "ident") {
        f.kind = CommandFilter::Kind::Identify;
        return f;
    }
    if (command == "auto") {
        f.kind = CommandFilter::Kind::Auto;
        return f;
    }
    const size_t colon = command.find(':');
    const auto code = ParseByte(command.substr(0, colon));
    if (!code) return std::nullopt;
    f.kind = CommandFilter::Kind::Packet;
    f.code = *code;
    if (colon != std::string::npos) {
        const auto sub = ParseByte(command.substr(colon + 1));
        if (!sub) return std::nullopt;
        f.subFunction = *sub;
    }
    return f;
}

// Draws from 0..0xFE, so 0xFF never appears, and maps 0xC0 to 0x3C, so no returned byte is 0xC0.
Bytes RandomBytesWithoutDelimiter(size_t count, std::mt19937& random) {
    Bytes bytes(count);
    std::uniform_int_distribution<int> byte(0, 0xFE);
    for (auto& b : bytes) {
        b = static_cast<uint8_t>(byte(random));
        if (b == 0xC0) b = 0x3C;
    }
    return bytes;
}

}  // namespace

// A packet filter with no sub-function matches the code with any parameter. The return after the
// switch covers a value outside the enum.
bool CommandFilter::matches(const CommandKey& key) const {
    switch (kind) {
        case Kind::Any: return true;
        case Kind::Identify: return key.kind == CommandKey::Kind::Identify;
        case Kind::Auto: return key.kind == CommandKey::Kind::Auto;
        case Kind::Packet:
            return key.kind == CommandKey::Kind::Packet && key.code == code &&
                   (!subFunction || key.parameter == *subFunction);
    }
    return false;
}

std::string CommandFilter::text() const {
    switch (kind) {
        case Kind::Any: return "";
        case Kind::Identify: return "ident";
        case Kind::Auto: return "auto";
        case Kind::Packet: return subFunction ? Hex(code) + ":" + Hex(*subFunction) : Hex(code);
    }
    return "";
}

// The filter's text follows after a space unless it is empty (Any), as in "delay=500 0x93:0x05" or
// plain "silent".
std::string Fault::text() const {
    std::string t;
    switch (kind) {
        case FaultKind::Silent: t = "silent"; break;
        case FaultKind::BadSum: t = "badsum"; break;
        case FaultKind::BadEscape: t = "badescape"; break;
        case FaultKind::Code: t = "code=" + Hex(code); break;
        case FaultKind::Garbage: t = "garbage"; break;
        case FaultKind::Delay: t = "delay=" + std::to_string(delayMs); break;
        case FaultKind::Hangup: t = "hangup"; break;
        case FaultKind::Flood: t = "flood"; break;
    }
    const std::string f = filter.text();
    return f.empty() ? t : t + " " + f;
}

std::optional<Fault> ParseFault(const std::string& kind, const std::string& command, std::string& error) {
    Fault fault;
    const auto filter = ParseFilter(command);
    if (!filter) {
        error = "unknown command '" + command + "' (use ident, auto, 0xNN or 0x93:0xNN)";
        return std::nullopt;
    }
    fault.filter = *filter;
    const size_t eq = kind.find('=');
    const std::string name = kind.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : kind.substr(eq + 1);
    static const std::pair<const char*, FaultKind> plain[] = {
        {"silent", FaultKind::Silent},   {"badsum", FaultKind::BadSum}, {"badescape", FaultKind::BadEscape},
        {"garbage", FaultKind::Garbage}, {"hangup", FaultKind::Hangup}, {"flood", FaultKind::Flood}};
    // A plain word matches only with no '=', so "silent=1" is not accepted as silent and ends at
    // the unknown-fault error.
    for (const auto& [word, k] : plain) {
        if (name == word && eq == std::string::npos) {
            fault.kind = k;
            return fault;
        }
    }
    if (name == "code") {
        const auto code = ParseByte(value);
        if (!code) {
            error = "code needs a byte value, such as code=0x2C";
            return std::nullopt;
        }
        fault.kind = FaultKind::Code;
        fault.code = *code;
        return fault;
    }
    if (name == "delay") {
        const auto ms = kit::TryStrToInt(value);
        if (!ms || *ms < 0 || *ms > 600000) {
            error = "delay needs milliseconds from 0 to 600000, such as delay=500";
            return std::nullopt;
        }
        fault.kind = FaultKind::Delay;
        fault.delayMs = *ms;
        return fault;
    }
    error = "unknown fault '" + kind + "' (silent, badsum, badescape, code=0xNN, garbage, delay=MS, hangup, flood)";
    return std::nullopt;
}

// Pointers in active go into faults, so they are only used before the erase or not at all after
// it.
std::vector<Emission> ApplyFaults(std::vector<Fault>& faults, const CommandKey& key, const uint8_t* command,
                                  std::vector<Emission> out, std::mt19937& random) {
    std::vector<const Fault*> active;
    for (const auto& f : faults)
        if (f.filter.matches(key)) active.push_back(&f);
    const auto has = [&](FaultKind kind) {
        return std::any_of(active.begin(), active.end(), [&](const Fault* f) { return f->kind == kind; });
    };
    if (active.empty()) return out;

    // Only the first matching hang-up is erased, so a second one fires on a later command; every
    // other fault is ignored for this command.
    if (has(FaultKind::Hangup)) {
        faults.erase(std::find_if(faults.begin(), faults.end(), [&](const Fault& f) {
            return f.kind == FaultKind::Hangup && f.filter.matches(key);
        }));
        return {Emission{Emission::Kind::Hangup, {}, {}}};
    }
    if (has(FaultKind::Silent)) return {};
    // Taken before a flood or code reply replaces out, so the replacement goes out when the first
    // normal emission would have.
    const auto firstAfter = out.empty() ? std::chrono::microseconds{0} : out.front().after;
    if (has(FaultKind::Flood) && !out.empty()) {
        out = {Emission{Emission::Kind::Raw, firstAfter, RandomBytesWithoutDelimiter(kFloodBytes, random)}};
    }
    // Each code fault replaces whatever out holds by then, a flood included, so with several the
    // last in the list wins. Autonomous keys are left alone, and with no command bytes the
    // eight-byte zero header is echoed.
    for (const Fault* f : active) {
        if (f->kind != FaultKind::Code || key.kind == CommandKey::Kind::Auto || out.empty()) continue;
        static const uint8_t kZero[8] = {};
        out = {Emission{Emission::Kind::Packet, firstAfter, ResultPacket(command ? command : kZero, f->code)}};
    }
    for (auto& e : out) {
        if (e.kind != Emission::Kind::Packet) continue;
        if (has(FaultKind::BadSum)) {
            // A report frame's own test is the sum of its header, which the
            // front-end checks instead of the packet checksum: spoil that one
            // (the packet checksum then no longer matches either).
            const bool report = e.bytes.size() == kPacketOverhead && e.bytes[0] == kReportCode;
            // For a plain packet this flips the low checksum byte, which SealPacket stores at size
            // minus 2; for a ten-byte report frame it flips byte 7.
            e.bytes[report ? kPacketHeaderSize - 1 : e.bytes.size() - 2] ^= 0x5A;
        }
        // Runs after the checksum change, so both faults can combine. The packet is framed here
        // and sent Raw, so the line does not frame it a second time; the bad pair goes in after
        // the first wire byte.
        if (has(FaultKind::BadEscape)) {
            Bytes wire = FrameBytes(e.bytes);
            const uint8_t bad[] = {0xDB, 0x41};  // an escape followed by neither DC nor DD
            wire.insert(wire.begin() + 1, bad, bad + sizeof bad);
            e = Emission{Emission::Kind::Raw, e.after, std::move(wire)};
        }
    }
    // Put first with the reply's first time, so the garbage always arrives ahead of the reply.
    if (has(FaultKind::Garbage) && !out.empty())
        out.insert(out.begin(),
                   Emission{Emission::Kind::Raw, firstAfter, RandomBytesWithoutDelimiter(kGarbageBytes, random)});
    // Delays add up: two delay=100 faults move every emission, garbage included, 200 ms later.
    for (const Fault* f : active)
        if (f->kind == FaultKind::Delay)
            for (auto& e : out) e.after += std::chrono::milliseconds(f->delayMs);
    return out;
}

}  // namespace sim
