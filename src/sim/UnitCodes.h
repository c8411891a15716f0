#pragma once
// Command codes a unit understands and the result codes it answers with.
// Kept apart from the front-end's own tables on purpose: the simulator is
// the other end of the wire, and a value both sides got wrong the same way
// would otherwise go unnoticed.
#include <cstdint>

namespace sim {

// Command codes (packet offset 0).
constexpr uint8_t kCmdRamCode = 0xA3;
constexpr uint8_t kCmdConfig = 0x53;
constexpr uint8_t kCmdImageBlock = 0x55;
constexpr uint8_t kCmdRestart = 0x8A;
constexpr uint8_t kCmdChipOperation = 0x93;
constexpr uint8_t kCmdProgramBlock = 0x95;
constexpr uint8_t kCmdWriteDataMemory = 0x99;
constexpr uint8_t kCmdReadFlashBlock = 0x9B;
constexpr uint8_t kCmdReadDataBlock = 0x9D;
constexpr uint8_t kCmdFirmwareBlock = 0xB7;

// Sub-functions of the chip operation (parameter).
constexpr uint16_t kSubErase = 0x03;
constexpr uint16_t kSubBlankCheck = 0x05;
constexpr uint16_t kSubReadOption = 0x33;
constexpr uint16_t kSubWriteOption = 0x35;
constexpr uint16_t kSubReadChipId = 0x3C;
constexpr uint16_t kSubReadAddress = 0x79;

// Result codes.
constexpr uint8_t kResultOk = 0x00;    // transfers to the unit
constexpr uint8_t kResultDone = 0x06;  // chip operations
constexpr uint8_t kResultNoChip = 0x0B;
constexpr uint8_t kResultWriteProtected = 0x10;
constexpr uint8_t kResultReadProtected = 0x13;
constexpr uint8_t kResultNotBlank = 0x15;
constexpr uint8_t kResultPacketChecksum = 0x23;
constexpr uint8_t kResultUnknownCommand = 0x25;
constexpr uint8_t kResultPacketError = 0x2A;
constexpr uint8_t kResultCommandError = 0x45;
constexpr uint8_t kResultFlashSize = 0x51;
constexpr uint8_t kResultOutOfRange = 0x55;
constexpr uint8_t kResultNotErased = 0x84;

}  // namespace sim
