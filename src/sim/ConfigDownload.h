#pragma once
// The configuration download as a unit receives it: two copies of the
// 512-byte programming configuration block (and, for OTP chips, 528 bytes
// of data memory), masked with a key derived from the packet's parameter.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/ChipHeader.h"

namespace sim {

constexpr size_t kConfigBlockSize = 512;
constexpr size_t kConfigData = 2 * kConfigBlockSize;  // 1024
constexpr size_t kOtpDataSize = 528;
constexpr size_t kConfigDataWithOtp = kConfigData + kOtpDataSize;  // 1552
constexpr uint8_t kConfigKeyLow = 0x3A;                            // combined with the parameter's low byte
constexpr uint8_t kConfigKeyHigh = 0xC5;                           // combined with the parameter's high byte

struct ConfigKey {
    uint8_t even = 0;  // for data bytes at even packet offsets
    uint8_t odd = 0;
};

ConfigKey ConfigScrambleKey(uint16_t parameter);

// data starts at packet offset 8, so data[0] takes the even key byte. The
// mask is its own inverse.
void ApplyConfigKey(uint8_t* data, size_t count, ConfigKey key);

enum class BlockCheck { Ok, BadMagic, BadCheck, BadSum };

// Magic "ZWLP", the packet check at 508 over 0..507, the byte sum at 510
// over 0..509.
BlockCheck CheckConfigBlock(const uint8_t* block);

struct ConfigBlock {
    ChipHeader Header;
    uint8_t SerialOn = 0;
    uint8_t SerialWidth = 0;
    uint16_t SerialStep = 0;
    uint32_t SerialAddress = 0;
    uint32_t SerialStart = 0;
    uint16_t FlashSum = 0;
    uint8_t LimitOn = 0;
    uint32_t ProductionLimit = 0;
    std::array<uint8_t, 128> OptionBytes{};
    std::string ChipName;  // zero-padded field, padding dropped
    std::string ProductText;

    bool SerialNumbersOn() const { return SerialOn == 0x0F; }
    bool LimitEnabled() const { return LimitOn == 0x0F; }
};

ConfigBlock ParseConfigBlock(const uint8_t* block);

}  // namespace sim
