/*
 * Builds one firmware block packet from a valid file and steps one channel through its blocks.
 * Start arms the addresses and yields the first block. Each OnReply then yields the next block
 * 1024 address units on, tells the caller to restart the unit, or fails on a bad answer.
 */
#include "firmware/FirmwareUpgrade.h"

#include <algorithm>

namespace firmware {

namespace codes = records::packet;

bool BuildFirmwareBlockPacket(const FirmwareFile& file, uint16_t blockCounter, uint16_t blockTotal,
                              std::span<uint8_t> packet) {
    if (!file.Valid || packet.size() < kFirmwareBlockPacketSize) return false;
    if (blockCounter < file.FirmwareStart) return false;
    const unsigned span = blockCounter - file.FirmwareStart;
    if (span % kBlockAddressUnits != 0) return false;
    // Image bytes lie at twice the address distance from start: start + 1024 reads from buffer
    // offset 2048, taking the next 2048 bytes.
    const size_t offset = 2u * span;
    if (offset + kBlockImageBytes > file.FirmwareBuffer.size()) return false;

    packet[0] = codes::CmdFirmwareBlock;
    packet[1] = static_cast<uint8_t>(blockCounter & 0xFF);
    packet[2] = static_cast<uint8_t>(blockCounter >> 8);
    // Counts blocks from start, e.g. start + 3072 is block 3, and is also passed to
    // ScrambleFirmwareBlock.
    const auto blockNumber = static_cast<uint8_t>(span / kBlockAddressUnits);
    packet[3] = blockNumber;
    packet[4] = static_cast<uint8_t>(blockTotal & 0xFF);
    packet[5] = kFirmwareBlockMarker;
    packet[codes::kPacketLengthOffset] = static_cast<uint8_t>(kBlockImageBytes & 0xFF);
    packet[codes::kPacketLengthOffset + 1] = static_cast<uint8_t>(kBlockImageBytes >> 8);
    ScrambleFirmwareBlock(file.FirmwareBuffer.data() + offset, blockNumber, packet.data() + codes::kPacketDataOffset);
    return true;
}

UpgradeStep FirmwareUpgrade::Start(uint16_t start, uint16_t end) {
    start_ = start;
    end_ = end;
    blockCounter_ = start;
    blockTotal_ = firmware::BlockTotal(start, end);
    return {UpgradeStep::Kind::SendBlock, blockCounter_, 0};
}

UpgradeStep FirmwareUpgrade::OnReply(uint8_t result) {
    // The counter stays on the failed block, whose address the step reports.
    if (!codes::IsSuccessCode(result)) return {UpgradeStep::Kind::Fail, blockCounter_, result};
    // The next address is computed wide: an end near the top of the address
    // space must not wrap the counter back below it.
    const unsigned next = static_cast<unsigned>(blockCounter_) + kBlockAddressUnits;
    if (next < end_) {
        blockCounter_ = static_cast<uint16_t>(next);
        return {UpgradeStep::Kind::SendBlock, blockCounter_, 0};
    }
    // Clamped rather than wrapped: end 0xFFF0 and counter 0xFC00 give next 0x10000, which is
    // stored as 0xFFFF and is still not below end.
    blockCounter_ = static_cast<uint16_t>(std::min(next, 0xFFFFu));
    return {UpgradeStep::Kind::Restart, 0, 0};
}

std::string UpgradeStartText(int channel) { return "开始升级编程器" + std::to_string(channel) + "固件......"; }

std::string UpgradeCompletedText(int channel) { return "Firmware " + std::to_string(channel) + " Upgrade Completed!"; }

}  // namespace firmware
