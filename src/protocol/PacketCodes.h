#pragma once
// The command codes, sub-functions and fixed sizes of the packets the
// front-end sends to a programmer unit.
#include <cstddef>
#include <cstdint>

namespace protocol {

// Command codes (packet offset 0).
constexpr uint8_t CmdDownloadRamCode = 0xA3;
constexpr uint8_t CmdDownloadConfig = 0x53;
constexpr uint8_t CmdDownloadBlock = 0x55;
constexpr uint8_t CmdRestart = 0x8A;
constexpr uint8_t CmdChipOperation = 0x93;
constexpr uint8_t CmdProgramBlock = 0x95;
constexpr uint8_t CmdWriteDataMemory = 0x99;
constexpr uint8_t CmdReadFlashBlock = 0x9B;
constexpr uint8_t CmdReadDataBlock = 0x9D;

// Sub-functions of CmdChipOperation (its parameter).
constexpr uint16_t SubErase = 0x03;
constexpr uint16_t SubBlankCheck = 0x05;
constexpr uint16_t SubReadOption = 0x33;
constexpr uint16_t SubWriteOption = 0x35;
constexpr uint16_t SubReadChipId = 0x3C;
constexpr uint16_t SubReadAddress = 0x79;

// Parameter of CmdWriteDataMemory.
constexpr uint16_t kWriteDataMemoryParam = 0x5000;

// Packet layout: code, parameter (2), three selectors, data length N (2),
// N data bytes from kPacketDataOffset, then the 16-bit checksum.
constexpr size_t kPacketDataOffset = 8;
constexpr size_t kPacketChecksumSize = 2;
constexpr size_t kPacketFixedBytes = kPacketDataOffset + kPacketChecksumSize;

constexpr size_t kChipParameterHeaderSize = 64;
constexpr size_t kDataBlockSize = 4096;      // RAM code, image and read blocks
constexpr size_t kBlockKB = 4;               // BlockCounter advances by 4 (KB) a block
constexpr size_t kConfigRecordSize = 512;    // programming configuration block
constexpr size_t kOtpDataSize = 528;         // data memory bytes sent with an OTP chip
constexpr size_t kOptionRecordSize = 128;    // option-byte buffer as sent
constexpr uint16_t kLastBlockFlag = 0x8000;  // on the last CmdProgramBlock parameter
constexpr uint16_t kProgramBlockIndexMask = 0x0FFF;

// Data lengths N.
constexpr uint16_t kConfigDataSize = 2 * kConfigRecordSize;                              // 0x0400
constexpr uint16_t kConfigDataSizeOtp = kConfigDataSize + kOtpDataSize;                  // 0x0610
constexpr uint16_t kProgramDataSize = kChipParameterHeaderSize + kDataBlockSize;         // 0x1040
constexpr uint16_t kWriteOptionDataSize = kChipParameterHeaderSize + kOptionRecordSize;  // 0x00C0
constexpr uint16_t kWriteDataMemoryDataSize = kChipParameterHeaderSize + kOtpDataSize;   // 0x0250

// The chip parameter header's bytes drawn afresh for every packet.
constexpr size_t kHeaderRandomOffsets[3] = {6, 10, 11};
// Where the read-at-address command puts its range inside the header.
constexpr size_t kHeaderReadAddressOffset = 48;  // 32-bit address
constexpr size_t kHeaderReadLengthOffset = 52;   // 16-bit length

// The largest packet the front-end builds: a program block.
constexpr size_t kMaxCommandPacketSize = kProgramDataSize + kPacketFixedBytes;  // 4170

// The identification request: a raw frame without checksum or escaping.
constexpr uint8_t kIdentifyFrame[10] = {0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The restart packet is fixed: "REST" and 0xA8 stand where parameter and
// selectors usually are, two zero data bytes and the checksum.
constexpr uint8_t kRestartPacket[12] = {0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00, 0xCD, 0x02};

}  // namespace protocol
