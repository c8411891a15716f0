#pragma once
// The command packets, built byte for byte into a caller's packet buffer
// from plain inputs: selectors, the chip parameter header as the
// configuration gives it, buffers and block positions. Each builder writes
// the whole packet, checksum included, and returns its length before
// stuffing (data length N plus 10); frame it with EncodeFrame, or hand N to
// the channel's send step, which stores the same checksum again.
//
// Errors are the caller's: a packet buffer too small throws
// std::length_error; an input shorter than the bytes the packet takes from
// it (a block beyond the image, an option or data buffer too short) or a
// RAM code image longer than a block throws std::out_of_range. Nothing is
// written then.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "protocol/PacketCodes.h"

namespace protocol {

// Offsets 3..5 of every packet but the restart: DeviceTag, ChipCode and
// TypeIndex of the configuration.
struct PacketSelectors {
    uint8_t DeviceTag = 0;
    uint8_t ChipCode = 0;
    uint8_t TypeIndex = 0;
};

// The chip parameter header as built from the configuration, and where the
// bytes come from that every packet draws afresh (header bytes 6, 10, 11,
// in that order; the unit expects values 0..254).
struct ChipHeaderSource {
    std::span<const uint8_t, kChipParameterHeaderSize> fields;
    std::function<uint8_t()> random;
};

// The two constants from which the configuration download's key is made,
// with the unit firmware's values as the default.
struct ConfigScramble {
    uint8_t low = 0x3A;   // with the parameter's low byte: key for even packet offsets
    uint8_t high = 0xC5;  // with the high byte: key for odd offsets
};

struct ConfigKey {
    uint8_t even = 0;
    uint8_t odd = 0;
};

// Each key byte is a parameter byte XOR its constant, with bit 7 set.
ConfigKey ConfigKeyFor(uint16_t parameter, const ConfigScramble& scramble = {});

// CmdDownloadRamCode: the chip's RAM code (at most 4096 bytes), then 0xFF
// up to 4096. 4106 bytes.
size_t BuildRamCodePacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                          std::span<const uint8_t> ramCode);

// CmdDownloadConfig: two identical copies of the 512-byte programming
// configuration block and, with otpPresent, the first 528 bytes of
// dataMemory, every data byte XORed with the key of parameter 0 (even
// packet offsets with key.even). 1034 bytes, 1562 with otpPresent.
size_t BuildConfigPacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                         std::span<const uint8_t, kConfigRecordSize> configBlock, bool otpPresent,
                         std::span<const uint8_t> dataMemory, const ConfigScramble& scramble = {});

// CmdDownloadBlock for blockCounter (in KB): the 4096 image bytes from
// blockCounter * 1024, no header. 4106 bytes.
size_t BuildImageBlockPacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                             std::span<const uint8_t> flashImage, uint16_t blockCounter);

// CmdProgramBlock: parameter blockCounter, with bit 15 set on the last
// block (blockCounter + 4 >= blockTotal); header, then the 4096 image bytes
// from (blockCounter AND 0xFFF) * 1024. 4170 bytes.
size_t BuildProgramPacket(std::span<uint8_t> packet, const PacketSelectors& selectors, const ChipHeaderSource& header,
                          std::span<const uint8_t> flashImage, uint16_t blockCounter, uint16_t blockTotal);

// A packet that carries the header alone: code and parameter as given
// (CmdChipOperation with SubErase, SubBlankCheck, SubReadOption,
// SubReadChipId; CmdReadDataBlock for the OTP read-back). 74 bytes.
size_t BuildHeaderPacket(std::span<uint8_t> packet, uint8_t code, uint16_t parameter, const PacketSelectors& selectors,
                         const ChipHeaderSource& header);

// The read step: CmdReadFlashBlock, or CmdReadDataBlock when dataMemory,
// for blockCounter. 74 bytes.
size_t BuildReadStepPacket(std::span<uint8_t> packet, const PacketSelectors& selectors, const ChipHeaderSource& header,
                           bool dataMemory, uint16_t blockCounter);

// CmdChipOperation SubWriteOption: header, then the first 128 bytes of the
// option-byte buffer. 202 bytes.
size_t BuildWriteOptionPacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                              const ChipHeaderSource& header, std::span<const uint8_t> optionBytes);

// CmdWriteDataMemory (parameter 0x5000): header, then the first 528 bytes
// of the data-memory buffer. 602 bytes.
size_t BuildWriteDataMemoryPacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                                  const ChipHeaderSource& header, std::span<const uint8_t> dataMemory);

// CmdChipOperation SubReadAddress: the header with its bytes 48..51 replaced
// by address and 52..53 by length (low byte first); the checksum covers the
// packet as sent. 74 bytes.
size_t BuildReadAddressPacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                              const ChipHeaderSource& header, uint32_t address, uint16_t length);

// CmdRestart: the fixed 12 bytes.
size_t BuildRestartPacket(std::span<uint8_t> packet);

}  // namespace protocol
