/*
 * Builds each command packet in the channel's own PacketBuffer and sends it through SendPacket.
 * Packet selectors come from the configuration, and header-bearing commands get a FreshHeader made
 * in the same call, so the packet reflects the configuration and image as they stand at send time.
 * If the channel holds its own Flash copy, the header carries that copy's checksums and program
 * steps send that copy. The download and read steps also set a 3 s block time-out before sending.
 */
#include "protocol/CommandSenders.h"

#include <array>
#include <span>

#include "chips/RamCode.h"
#include "protocol/ConfigRecords.h"
#include "protocol/PacketBuilders.h"

namespace protocol {

namespace {

// The whole buffer is handed over, and the builders return how many packet bytes they wrote.
std::span<uint8_t> Packet(Channel& channel) { return {channel.Link.PacketBuffer.get(), kPacketBufferSize}; }

// Read from the configuration on every call, so a configuration change takes effect from the next
// packet onward.
PacketSelectors Selectors(const EngineContext& context) {
    const ConfigState& c = context.State.Config;
    return {c.DeviceTag, c.ChipCode, c.TypeIndex};
}

// The chip parameter header as the configuration gives it now, with the
// Flash checksums of what this channel's chip gets; the packet builder
// draws its random bytes afresh.
struct FreshHeader {
    FreshHeader(const EngineContext& context, const Channel& channel) {
        // A channel without its own Flash uses the records unchanged; otherwise the records are
        // copied and only the Flash CRC and sum are replaced with the channel's.
        if (channel.ChipContent.Flash.empty()) {
            WriteChipHeader(context.Records, context.RandomByte, fields);
            return;
        }
        image::ImageState image = context.Records.Image;
        image.FlashCrc = channel.ChipContent.FlashCrc;
        image.FlashSum = channel.ChipContent.FlashSum;
        const RecordSource source{context.Records.Config, image, context.Records.Buffers, context.Records.Texts};
        WriteChipHeader(source, context.RandomByte, fields);
    }
    ChipHeaderSource Source(const EngineContext& context) const { return {fields, context.RandomByte}; }
    std::array<uint8_t, kChipHeaderSize> fields{};
};

// The builders seal the packet already; SendPacket frames it (and stores
// the same checksum again).
bool Send(Channel& channel, size_t packetLength) {
    // Removing the 10 bytes of header and checksum gives SendPacket's N: a packet of 1034 bytes
    // sends N = 1024. SendPacket throws when N exceeds kMaxPacketData.
    return SendPacket(channel.Link, channel.Port(), packetLength - kPacketOverhead);
}

std::span<const uint8_t> SharedFlash(const EngineContext& context) { return context.State.Buffers.Flash; }

}  // namespace

std::span<const uint8_t> ChipFlash(const Channel& channel, const EngineContext& context) {
    if (!channel.ChipContent.Flash.empty()) return channel.ChipContent.Flash;
    return SharedFlash(context);
}

bool SendRamCode(Channel& channel, EngineContext& context) {
    // The RAM code is chosen by the chip name in the records' texts.
    const chips::RamCodeImage code = chips::SelectRamCode(context.Records.Texts.ChipName);
    return Send(channel, BuildRamCodePacket(Packet(channel), Selectors(context), code.bytes));
}

bool SendDownloadStep(Channel& channel, EngineContext& context) {
    // Set before the send, so a send that fails still leaves a 3 s time-out (300 ticks of 10 ms).
    channel.Op.TimeoutTicks = kBlockTimeoutTicks;
    // Phase 0 sends the configuration block, numbered for this channel; later phases send the
    // image block at BlockCounter, always from the shared Flash.
    if (channel.Op.DownloadPhase == 0) {
        std::array<uint8_t, kConfigBlockSize> block{};
        BuildDownloadBlock(context.Records, channel.Number.Value(), context.RandomByte, block);
        return Send(channel, BuildConfigPacket(Packet(channel), Selectors(context), block,
                                               context.State.Image.OtpPresent, context.State.Buffers.Data));
    }
    return Send(channel, BuildImageBlockPacket(Packet(channel), Selectors(context), SharedFlash(context),
                                               channel.Op.BlockCounter));
}

bool SendProgramStep(Channel& channel, EngineContext& context) {
    // Does not touch TimeoutTicks, and the chip's own Flash is used when it has one.
    const FreshHeader header(context, channel);
    return Send(channel,
                BuildProgramPacket(Packet(channel), Selectors(context), header.Source(context),
                                   ChipFlash(channel, context), channel.Op.BlockCounter, channel.Op.BlockTotal));
}

bool SendReadStep(Channel& channel, EngineContext& context) {
    channel.Op.TimeoutTicks = kBlockTimeoutTicks;
    const FreshHeader header(context, channel);
    // A nonzero DownloadPhase selects the data-memory read instead of the Flash block.
    return Send(channel, BuildReadStepPacket(Packet(channel), Selectors(context), header.Source(context),
                                             channel.Op.DownloadPhase != 0, channel.Op.BlockCounter));
}

bool SendChipOperation(Channel& channel, EngineContext& context, uint8_t code, uint16_t param) {
    const FreshHeader header(context, channel);
    return Send(channel, BuildHeaderPacket(Packet(channel), code, param, Selectors(context), header.Source(context)));
}

bool SendWriteOption(Channel& channel, EngineContext& context) {
    const FreshHeader header(context, channel);
    return Send(channel, BuildWriteOptionPacket(Packet(channel), Selectors(context), header.Source(context),
                                                context.State.Buffers.Option));
}

bool SendWriteDataMemory(Channel& channel, EngineContext& context) {
    const FreshHeader header(context, channel);
    return Send(channel, BuildWriteDataMemoryPacket(Packet(channel), Selectors(context), header.Source(context),
                                                    context.State.Buffers.Data));
}

bool SendReadAddress(Channel& channel, EngineContext& context, uint32_t address, uint16_t length) {
    // Checked before anything is built, so PacketBuffer is left untouched on other channels.
    if (channel.Number != ChannelNumber(1)) return false;
    const FreshHeader header(context, channel);
    return Send(channel,
                BuildReadAddressPacket(Packet(channel), Selectors(context), header.Source(context), address, length));
}

// Needs neither header nor selectors, so no context is used.
bool SendRestart(Channel& channel) { return Send(channel, BuildRestartPacket(Packet(channel))); }

}  // namespace protocol
