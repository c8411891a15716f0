#pragma once
// The reply steps of the read-back commands, free of ports and windows: each
// takes the unit's reply and what the step writes to, and says what the
// channel does next. The channel's reply dispatch acts on the outcome (the
// next read, the end of the operation and its result message, the log and
// the views).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "records/PacketCodes.h"

namespace readback {

using records::packet::kResultDone;
using records::packet::kResultOk;
// A reply that lacks the bytes the step reads is reported like a malformed
// packet.
constexpr uint8_t kReplyTooShort = records::packet::kLinkFormatError;

constexpr size_t kReplyDataOffset = records::packet::kPacketDataOffset;
constexpr size_t kReplyChecksumSize = records::packet::kPacketChecksumSize;
constexpr size_t kFlashBlockBytes = records::packet::kDataBlockSize;
constexpr uint16_t kFlashBlockKB = records::packet::kBlockKB;
constexpr size_t kChipIdBytes = 12;
constexpr size_t kDumpLineBytes = 16;

// A reply as the dispatch hands it over.
struct Reply {
    uint8_t Result = 0;               // the reply check's code: 0 for a reply that carries data
    std::span<const uint8_t> Packet;  // the channel's whole packet buffer, the reply from offset 0
    size_t Length = 0;                // the reply's decoded length: header, data, checksum

    // The data bytes between the header and the checksum (none when the
    // length is out of range).
    std::span<const uint8_t> Data() const;
};

// What the channel does after a step.
struct StepOutcome {
    enum class Kind {
        ReadNext,  // send the read for the channel's new BlockCounter
        Succeed,   // end the operation with success
        Fail,      // end it with failure and report Code with the channel's result message
    };
    Kind Next = Kind::Fail;
    uint8_t Code = 0;
    std::string LogLine;                  // Succeed: written with the time, before the end
    std::vector<std::string> PlainLines;  // Succeed: appended as they stand, after the end

    bool operator==(const StepOutcome&) const = default;
};

// "Read Chip Memory", state 13: the reply's 4096 bytes go into the Flash
// image at BlockCounter KB (only what lies inside the image), BlockCounter
// moves on by 4 and the next block is read until BlockTotal is reached. A
// data reply shorter than a block fails: stale bytes must not pass for the
// chip's. The caller sets the gauge to BlockCounter + 1 after every block
// and, on success, marks the image loaded and shows it.
StepOutcome FlashBlockStep(const Reply& reply, std::span<uint8_t> flashImage, uint16_t& blockCounter,
                           uint16_t blockTotal);

// "&Read Chip ID", state 22: logs the 12 identifier bytes. Only a data
// reply succeeds (a result of 6 fails); one with fewer than 12 bytes fails.
StepOutcome ChipIdStep(const Reply& reply, int channel);

// "Read Address", state 37: a data reply prints exactly the length bytes
// asked for from the reply's data, 16 to a line, each line "0x%08X : " and
// a "%02X " per byte. A data reply with fewer bytes fails (kReplyTooShort):
// what lies beyond them in the buffer is no chip memory. A reply of
// result 6 carries no memory: it ends with success and prints nothing.
StepOutcome AddressDumpStep(const Reply& reply, uint32_t address, uint16_t length);

// "Read Option Byte", state 21: the bytes the reply carries are not kept.
StepOutcome OptionByteStep(uint8_t result);

// "Read OTP Memory", state 27: the reply's data bytes go into the data
// memory buffer from its start (as many as fit). A reply without data
// fails. The caller then shows the OTP data.
StepOutcome OtpReadStep(const Reply& reply, std::span<uint8_t> dataMemory, int channel);

// The identifier as logged: every byte "%02X " (a blank after the last too).
std::string ChipIdText(std::span<const uint8_t> id);

// The lines of an address dump: the bytes from address on, 16 to a line
// (the last line may hold fewer).
std::vector<std::string> AddressDumpLines(std::span<const uint8_t> bytes, uint32_t address);

}  // namespace readback
