#pragma once
// The upgrade of one unit, free of ports and windows: the 0xB7 block packet
// and the per-channel sequence of blocks, answers and the closing restart.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "firmware/FirmwareFile.h"
#include "records/PacketCodes.h"

namespace firmware {

constexpr size_t kFirmwareBlockSealAt = records::packet::kPacketDataOffset + kBlockImageBytes;  // the frame checksum
constexpr size_t kFirmwareBlockPacketSize = kFirmwareBlockSealAt + records::packet::kPacketChecksumSize;  // 2058
constexpr int kFirstBlockTimeoutTicks = 500;
constexpr int kUpgradeGaugeStart = 2;

// Fills packet offsets 0..2055 for the block at a unit address: code, the
// address, block number, the announced total's low byte, marker, length
// 2048 and the block's 512 scrambled groups. The link layer seals offsets
// 2056..2057 with the frame checksum when it sends the packet. Returns false
// and leaves the packet untouched when the file is not valid, the packet is
// shorter than 2058 bytes, or the address is below the image's start, off a
// block boundary or would read beyond the buffer.
bool BuildFirmwareBlockPacket(const FirmwareFile& file, uint16_t blockCounter, uint16_t blockTotal,
                              std::span<uint8_t> packet);

// What the channel does next.
struct UpgradeStep {
    enum class Kind { SendBlock, Restart, Fail };
    Kind kind = Kind::Fail;
    uint16_t address = 0;  // SendBlock: the block's unit address
    uint8_t result = 0;    // Fail: the code the unit answered
};

// One channel's upgrade. Blocks go out one at a time; every answer moves on
// by 1024 address units until the address reaches the end, then the unit is
// restarted. An answer other than 0 or 6 (a checksum error of the reply
// included) ends the upgrade with failure and no restart: the unit holds a
// partial image and must not be told to run it.
class FirmwareUpgrade {
public:
    // Arms the sequence; the first step is always the block at start.
    UpgradeStep Start(uint16_t start, uint16_t end);
    // result: what the reply check gave for the outstanding block.
    UpgradeStep OnReply(uint8_t result);

    uint16_t BlockCounter() const { return blockCounter_; }
    uint16_t BlockTotal() const { return blockTotal_; }

private:
    uint16_t start_ = kFirmwareStart;
    uint16_t end_ = kFirmwareStart;
    uint16_t blockCounter_ = kFirmwareStart;
    uint16_t blockTotal_ = 1;
};

// Log lines; channel is 1..4.
std::string UpgradeStartText(int channel);      // "开始升级编程器1固件......"
std::string UpgradeCompletedText(int channel);  // "Firmware 1 Upgrade Completed!"

}  // namespace firmware
