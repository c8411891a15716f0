#pragma once
// The command senders of one channel: each builds its packet in the
// channel's PacketBuffer from the current configuration and image and hands
// it to the channel's port. None waits for the answer; the engine handles
// it when it arrives. Each returns what the port's SendData returned.
#include <cstdint>
#include <span>

#include "protocol/Channel.h"
#include "protocol/ChannelEngine.h"

namespace protocol {

// Transfers of one block must be answered within 3 s.
inline constexpr uint16_t kBlockTimeoutTicks = 300;

// The Flash content the channel's chip is programmed and verified with:
// its own copy when it has one (a PC-side serial number), else the shared
// image. The download always sends the shared image.
std::span<const uint8_t> ChipFlash(const Channel& channel, const EngineContext& context);

// CmdDownloadRamCode with the RAM code of the chip named in the records.
bool SendRamCode(Channel& channel, EngineContext& context);
// Sets TimeoutTicks to 3 s, then sends the configuration (DownloadPhase 0)
// or the image block at BlockCounter (DownloadPhase 1).
bool SendDownloadStep(Channel& channel, EngineContext& context);
// CmdProgramBlock for BlockCounter; the last block of BlockTotal is marked.
bool SendProgramStep(Channel& channel, EngineContext& context);
// Sets TimeoutTicks to 3 s, then reads the Flash block at BlockCounter
// (DownloadPhase 0) or the data-memory block (DownloadPhase 1).
bool SendReadStep(Channel& channel, EngineContext& context);
// A packet of the chip parameter header alone with the given code and
// parameter (CmdChipOperation and its sub-functions, CmdReadDataBlock).
bool SendChipOperation(Channel& channel, EngineContext& context, uint8_t code, uint16_t param);
// CmdChipOperation SubWriteOption with the option bytes.
bool SendWriteOption(Channel& channel, EngineContext& context);
// CmdWriteDataMemory with the OTP data of the data-memory buffer.
bool SendWriteDataMemory(Channel& channel, EngineContext& context);
// CmdChipOperation SubReadAddress for a range of chip memory. Channel 1
// only: on another channel nothing is sent and the result is false.
bool SendReadAddress(Channel& channel, EngineContext& context, uint32_t address, uint16_t length);
// The fixed restart frame; no answer is awaited.
bool SendRestart(Channel& channel);

}  // namespace protocol
