/*
 * Builds the command packets for a unit into a caller's buffer and returns their unframed length.
 * All builders but the restart share one layout: PutHead writes the code, the 16-bit parameter,
 * three selector bytes and the data length at offsets 0..7. The builder then fills the data, and
 * Seal appends the checksum over everything before it. Chip-level commands start their data with
 * the chip parameter header, whose random bytes are drawn afresh for each packet. A small buffer
 * or a short input throws before any byte is written.
 */
#include "protocol/PacketBuilders.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "protocol/Frame.h"

namespace protocol {

namespace {

// Little-endian: 0x1234 is stored as 34 12.
void Put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Throws std::length_error when the data plus the fixed bytes do not fit.
void RequireRoom(std::span<uint8_t> packet, size_t dataSize) {
    if (packet.size() < dataSize + kPacketFixedBytes)
        throw std::length_error("packet buffer of " + std::to_string(packet.size()) + " bytes for a packet of " +
                                std::to_string(dataSize + kPacketFixedBytes));
}

// The bytes [first, first + count) of input; throws when they are not all there.
const uint8_t* Slice(std::span<const uint8_t> input, size_t first, size_t count, const char* what) {
    // Tests first against the size before subtracting, so first + count can never overflow.
    // Example: with a 4096-byte input, first 3072 and count 1024 pass, while first 4096 and count
    // 1 throw.
    if (first > input.size() || input.size() - first < count)
        throw std::out_of_range(std::string(what) + ": bytes " + std::to_string(first) + ".." +
                                std::to_string(first + count - 1) + " of " + std::to_string(input.size()));
    return input.data() + first;
}

// Offsets 0..7: code, parameter, selectors, data length.
uint8_t* PutHead(std::span<uint8_t> packet, uint8_t code, uint16_t parameter, const PacketSelectors& selectors,
                 uint16_t dataSize) {
    uint8_t* p = packet.data();
    p[0] = code;
    Put16(p + 1, parameter);
    p[3] = selectors.DeviceTag;
    p[4] = selectors.ChipCode;
    p[5] = selectors.TypeIndex;
    Put16(p + 6, dataSize);
    return p + kPacketDataOffset;
}

// Each call draws the random bytes again, so two packets built from one header source differ in
// those bytes.
void PutChipHeader(uint8_t* at, const ChipHeaderSource& header) {
    std::copy(header.fields.begin(), header.fields.end(), at);
    for (const size_t offset : kHeaderRandomOffsets) at[offset] = header.random();
}

// Stores the checksum over offsets 0..7+N at 8+N; returns the packet length.
size_t Seal(std::span<uint8_t> packet, uint16_t dataSize) {
    // Example: with 16 data bytes, end is 24, the checksum over offsets 0..23 goes to offsets 24
    // and 25, and the length returned is 24 + kPacketChecksumSize.
    const size_t end = kPacketDataOffset + dataSize;
    Put16(packet.data() + end, FrameChecksum(packet.data(), 0, static_cast<uint32_t>(end - 1)));
    return end + kPacketChecksumSize;
}

}  // namespace

// Each key byte is a parameter byte XOR its scramble byte with bit 7 forced on, so it lies in
// 0x80..0xFF. For example, parameter 0 with a scramble low byte of 0x12 gives 0x92.
ConfigKey ConfigKeyFor(uint16_t parameter, const ConfigScramble& scramble) {
    return {static_cast<uint8_t>(((parameter & 0xFF) ^ scramble.low) | 0x80),
            static_cast<uint8_t>(((parameter >> 8) ^ scramble.high) | 0x80)};
}

size_t BuildRamCodePacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                          std::span<const uint8_t> ramCode) {
    RequireRoom(packet, kDataBlockSize);
    if (ramCode.size() > kDataBlockSize)
        throw std::out_of_range("RAM code of " + std::to_string(ramCode.size()) + " bytes exceeds a block");
    uint8_t* data = PutHead(packet, CmdDownloadRamCode, 0, selectors, kDataBlockSize);
    // The code goes in first and the rest of the block is filled with 0xFF; empty code yields a
    // block that is all 0xFF.
    std::fill(std::copy(ramCode.begin(), ramCode.end(), data), data + kDataBlockSize, 0xFF);
    return Seal(packet, kDataBlockSize);
}

size_t BuildConfigPacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                         std::span<const uint8_t, kConfigRecordSize> configBlock, bool otpPresent,
                         std::span<const uint8_t> dataMemory, const ConfigScramble& scramble) {
    // The OTP data is added only when present; its Slice throws if dataMemory holds fewer than
    // kOtpDataSize bytes.
    const uint16_t dataSize = otpPresent ? kConfigDataSizeOtp : kConfigDataSize;
    RequireRoom(packet, dataSize);
    const uint8_t* otp = otpPresent ? Slice(dataMemory, 0, kOtpDataSize, "data memory") : nullptr;
    constexpr uint16_t kParameter = 0;
    uint8_t* data = PutHead(packet, CmdDownloadConfig, kParameter, selectors, dataSize);
    // The configuration block is written twice, back to back.
    data = std::copy(configBlock.begin(), configBlock.end(), data);
    data = std::copy(configBlock.begin(), configBlock.end(), data);
    if (otp != nullptr) std::copy(otp, otp + kOtpDataSize, data);
    // The data starts at an even packet offset, so data byte i takes the
    // even key byte when i is even.
    const ConfigKey key = ConfigKeyFor(kParameter, scramble);
    uint8_t* first = packet.data() + kPacketDataOffset;
    // The whole data area, the OTP copy included, is scrambled before Seal runs, so the checksum
    // covers the scrambled bytes.
    for (size_t i = 0; i < dataSize; ++i) first[i] ^= i % 2 == 0 ? key.even : key.odd;
    return Seal(packet, dataSize);
}

size_t BuildImageBlockPacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                             std::span<const uint8_t> flashImage, uint16_t blockCounter) {
    RequireRoom(packet, kDataBlockSize);
    // The counter selects a kilobyte offset: counter 3 reads from byte 3072. An image too short
    // for the whole block throws.
    const uint8_t* block = Slice(flashImage, size_t{blockCounter} * 1024, kDataBlockSize, "Flash image");
    uint8_t* data = PutHead(packet, CmdDownloadBlock, blockCounter, selectors, kDataBlockSize);
    std::copy(block, block + kDataBlockSize, data);
    return Seal(packet, kDataBlockSize);
}

size_t BuildProgramPacket(std::span<uint8_t> packet, const PacketSelectors& selectors, const ChipHeaderSource& header,
                          std::span<const uint8_t> flashImage, uint16_t blockCounter, uint16_t blockTotal) {
    RequireRoom(packet, kProgramDataSize);
    // Only the masked index bits choose the image offset; the parameter below keeps the full
    // counter.
    const size_t first = size_t{static_cast<uint16_t>(blockCounter & kProgramBlockIndexMask)} * 1024;
    const uint8_t* block = Slice(flashImage, first, kDataBlockSize, "Flash image");
    // The sum is taken in size_t, so a counter near 0xFFFF cannot wrap. The last block gets
    // kLastBlockFlag in its parameter.
    const bool last = size_t{blockCounter} + kBlockKB >= blockTotal;
    const auto parameter = static_cast<uint16_t>(last ? blockCounter | kLastBlockFlag : blockCounter);
    uint8_t* data = PutHead(packet, CmdProgramBlock, parameter, selectors, kProgramDataSize);
    PutChipHeader(data, header);
    std::copy(block, block + kDataBlockSize, data + kChipParameterHeaderSize);
    return Seal(packet, kProgramDataSize);
}

size_t BuildHeaderPacket(std::span<uint8_t> packet, uint8_t code, uint16_t parameter, const PacketSelectors& selectors,
                         const ChipHeaderSource& header) {
    RequireRoom(packet, kChipParameterHeaderSize);
    PutChipHeader(PutHead(packet, code, parameter, selectors, kChipParameterHeaderSize), header);
    return Seal(packet, kChipParameterHeaderSize);
}

size_t BuildReadStepPacket(std::span<uint8_t> packet, const PacketSelectors& selectors, const ChipHeaderSource& header,
                           bool dataMemory, uint16_t blockCounter) {
    // The memory kind picks the command, and the block counter travels as the parameter.
    return BuildHeaderPacket(packet, dataMemory ? CmdReadDataBlock : CmdReadFlashBlock, blockCounter, selectors,
                             header);
}

size_t BuildWriteOptionPacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                              const ChipHeaderSource& header, std::span<const uint8_t> optionBytes) {
    RequireRoom(packet, kWriteOptionDataSize);
    // Only the first kOptionRecordSize option bytes are sent, and any beyond them are ignored.
    const uint8_t* options = Slice(optionBytes, 0, kOptionRecordSize, "option bytes");
    uint8_t* data = PutHead(packet, CmdChipOperation, SubWriteOption, selectors, kWriteOptionDataSize);
    PutChipHeader(data, header);
    std::copy(options, options + kOptionRecordSize, data + kChipParameterHeaderSize);
    return Seal(packet, kWriteOptionDataSize);
}

size_t BuildWriteDataMemoryPacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                                  const ChipHeaderSource& header, std::span<const uint8_t> dataMemory) {
    RequireRoom(packet, kWriteDataMemoryDataSize);
    const uint8_t* otp = Slice(dataMemory, 0, kOtpDataSize, "data memory");
    uint8_t* data = PutHead(packet, CmdWriteDataMemory, kWriteDataMemoryParam, selectors, kWriteDataMemoryDataSize);
    PutChipHeader(data, header);
    std::copy(otp, otp + kOtpDataSize, data + kChipParameterHeaderSize);
    return Seal(packet, kWriteDataMemoryDataSize);
}

size_t BuildReadAddressPacket(std::span<uint8_t> packet, const PacketSelectors& selectors,
                              const ChipHeaderSource& header, uint32_t address, uint16_t length) {
    RequireRoom(packet, kChipParameterHeaderSize);
    uint8_t* data = PutHead(packet, CmdChipOperation, SubReadAddress, selectors, kChipParameterHeaderSize);
    PutChipHeader(data, header);
    // These are written after PutChipHeader, so they replace whatever the header held at their
    // offsets.
    Put32(data + kHeaderReadAddressOffset, address);
    Put16(data + kHeaderReadLengthOffset, length);
    return Seal(packet, kChipParameterHeaderSize);
}

size_t BuildRestartPacket(std::span<uint8_t> packet) {
    if (packet.size() < sizeof kRestartPacket)
        throw std::length_error("packet buffer of " + std::to_string(packet.size()) + " bytes for the restart");
    // The fixed restart bytes are copied as they stand, with no head or checksum computed here.
    std::copy(std::begin(kRestartPacket), std::end(kRestartPacket), packet.begin());
    return sizeof kRestartPacket;
}

}  // namespace protocol
