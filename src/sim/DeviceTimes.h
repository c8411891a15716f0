#pragma once
// How long a unit takes for each kind of operation. Zero everywhere unless
// the line-rate mode or the command line asks for a real unit's timing.
#include <array>
#include <chrono>
#include <cstddef>
#include <string>

namespace sim {

enum class Operation {
    Identify,
    RamCode,
    Config,
    ImageBlock,
    Firmware,
    Erase,
    BlankCheck,
    Program,    // one 4 KB block
    ReadBlock,  // one 4 KB block (read-back and verify)
    ReadData,
    WriteOption,
    ReadOption,
    ChipId,
    ReadAddress,
    DataMemory,  // writing the OTP data
    Count
};

constexpr size_t kOperationCount = static_cast<size_t>(Operation::Count);

class DeviceTimes {
public:
    // All zero.
    DeviceTimes();
    // Times of a real unit at 1,000,000 baud.
    static DeviceTimes RealUnit();

    std::chrono::microseconds of(Operation op) const { return times_[static_cast<size_t>(op)]; }
    void set(Operation op, std::chrono::microseconds time) { times_[static_cast<size_t>(op)] = time; }
    // "NAME=MS"; false (and a reason) for an unknown name or a bad number.
    bool parse(const std::string& spec, std::string& error);

    // The line: 11 bits (start, 8 data, 2 stop) at 1,000,000 baud.
    static constexpr std::chrono::microseconds kByteTime{11};

private:
    std::array<std::chrono::microseconds, kOperationCount> times_{};
};

// "ident, ramcode, ..." for the help text.
std::string OperationNames();

}  // namespace sim
