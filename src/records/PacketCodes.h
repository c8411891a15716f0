#pragma once
// The command codes, sub-functions, result codes and fixed layout of the
// packets exchanged with a programmer unit: one list for the channel engine,
// the read-back steps and the firmware upgrade.
#include <cstddef>
#include <cstdint>

#include "records/ChipHeader.h"

namespace records::packet {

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
constexpr uint8_t CmdFirmwareBlock = 0xB7;

// Sub-functions of CmdChipOperation (its parameter).
constexpr uint16_t SubErase = 0x03;
constexpr uint16_t SubBlankCheck = 0x05;
constexpr uint16_t SubReadOption = 0x33;
constexpr uint16_t SubWriteOption = 0x35;
constexpr uint16_t SubReadChipId = 0x3C;
constexpr uint16_t SubReadAddress = 0x79;

// Parameter of CmdWriteDataMemory.
constexpr uint16_t kWriteDataMemoryParam = 0x5000;

// Result codes a unit answers with that mean success.
constexpr uint8_t kResultOk = 0x00;
constexpr uint8_t kResultDone = 0x06;
constexpr bool IsSuccessCode(uint8_t code) { return code == kResultOk || code == kResultDone; }

// Link result codes: a frame not yet whole, a reply whose checksum does not
// match, a malformed reply (also a reply that lacks the bytes a step reads).
constexpr uint8_t kLinkIncomplete = 0x20;
constexpr uint8_t kLinkChecksumError = 0x23;
constexpr uint8_t kLinkFormatError = 0x2A;

// Packet layout, requests and replies alike: code, parameter (2), three
// selectors, data length N (2), N data bytes from kPacketDataOffset, then
// the 16-bit checksum.
constexpr size_t kPacketLengthOffset = 6;
constexpr size_t kPacketDataOffset = 8;
constexpr size_t kPacketChecksumSize = 2;
constexpr size_t kPacketFixedBytes = kPacketDataOffset + kPacketChecksumSize;

constexpr size_t kChipParameterHeaderSize = kChipHeaderSize;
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
constexpr size_t kHeaderRandomOffsets[3] = {chip_header::kRandomByte, chip_header::kRandomPair,
                                            chip_header::kRandomPair + 1};
// Where the read-at-address command puts its range inside the header, over
// the Flash checksums.
constexpr size_t kHeaderReadAddressOffset = chip_header::kFlashCrc;  // 32-bit address
constexpr size_t kHeaderReadLengthOffset = chip_header::kDataCrc;    // 16-bit length

// The largest packet the front-end builds: a program block.
constexpr size_t kMaxCommandPacketSize = kProgramDataSize + kPacketFixedBytes;  // 4170

}  // namespace records::packet
