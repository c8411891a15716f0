/*
 * Turns a unit's reply to each read-back command into a StepOutcome. Every step checks the reply's
 * Result first, then reads the data bytes through Reply::Data and fails with kReplyTooShort when
 * fewer arrive than it needs. Only the Flash and OTP steps write into caller buffers, and the
 * Flash step also advances the caller's block counter; the chip ID and address steps build their
 * text with the shared hex formatter.
 */
#include "readback/ReplySteps.h"

#include <algorithm>
#include <cstdio>

#include "readback/ReadBackTexts.h"

namespace readback {

namespace {

StepOutcome Fail(uint8_t code) { return {StepOutcome::Kind::Fail, code, {}, {}}; }
StepOutcome Succeed(std::string line = {}) { return {StepOutcome::Kind::Succeed, 0, std::move(line), {}}; }

using records::packet::IsSuccessCode;

std::string HexBytes(std::span<const uint8_t> bytes) {
    std::string text;
    char piece[4];
    for (const uint8_t b : bytes) {
        // piece fits one "%02X " and its terminator; the bytes {0x0A, 0xFF} become "0A FF ".
        std::snprintf(piece, sizeof piece, "%02X ", b);
        text += piece;
    }
    return text;
}

}  // namespace

std::span<const uint8_t> Reply::Data() const {
    // Clamping Length to the buffer keeps an oversized decoded length inside the packet. For
    // example, Length 30 gives 20 data bytes at offsets 8..27, and any length under 10 gives none.
    const size_t length = std::min(Length, Packet.size());
    if (length < kReplyDataOffset + kReplyChecksumSize) return {};
    return Packet.subspan(kReplyDataOffset, length - kReplyDataOffset - kReplyChecksumSize);
}

StepOutcome FlashBlockStep(const Reply& reply, std::span<uint8_t> flashImage, uint16_t& blockCounter,
                           uint16_t blockTotal) {
    if (reply.Result != kResultOk) return Fail(reply.Result);
    const auto data = reply.Data();
    if (data.size() < kFlashBlockBytes) return Fail(kReplyTooShort);
    // BlockCounter counts KB, so a counter of 8 writes the block at byte 8192.
    const size_t at = size_t{blockCounter} * 1024;
    if (at < flashImage.size()) {
        // A block that crosses the image end is cut to what fits; one that starts past it is
        // skipped but still counted.
        const size_t count = std::min(kFlashBlockBytes, flashImage.size() - at);
        std::copy_n(data.begin(), count, flashImage.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Counted wide: a counter near the top must not wrap below the total
    // and read the chip again from its start.
    const unsigned next = unsigned{blockCounter} + kFlashBlockKB;
    blockCounter = static_cast<uint16_t>(std::min(next, 0xFFFFu));
    // With counter 8 and total 16, next is 12, so another read is sent; the following reply
    // reaches 16 and succeeds.
    if (next < blockTotal) return {StepOutcome::Kind::ReadNext, 0, {}, {}};
    return Succeed(kFlashReadDoneText);
}

StepOutcome ChipIdStep(const Reply& reply, int channel) {
    if (reply.Result != kResultOk) return Fail(reply.Result);
    const auto data = reply.Data();
    if (data.size() < kChipIdBytes) return Fail(kReplyTooShort);
    return Succeed("芯片" + std::to_string(channel) + " ：UID=" + ChipIdText(data.first(kChipIdBytes)));
}

std::string ChipIdText(std::span<const uint8_t> id) { return HexBytes(id); }

std::vector<std::string> AddressDumpLines(std::span<const uint8_t> bytes, uint32_t address) {
    std::vector<std::string> lines;
    lines.reserve((bytes.size() + kDumpLineBytes - 1) / kDumpLineBytes);
    for (size_t at = 0; at < bytes.size(); at += kDumpLineBytes) {
        char head[16];
        // head holds the 13-character prefix. For example, 20 bytes from 0x100 give a line at
        // 0x00000100 with 16 bytes and one at 0x00000110 with 4 bytes.
        std::snprintf(head, sizeof head, "0x%08X : ", static_cast<uint32_t>(address + at));
        lines.push_back(head + HexBytes(bytes.subspan(at, std::min(kDumpLineBytes, bytes.size() - at))));
    }
    return lines;
}

StepOutcome AddressDumpStep(const Reply& reply, uint32_t address, uint16_t length) {
    // This is checked before the Ok test, because otherwise a result of 6 would fail.
    if (reply.Result == records::packet::kResultDone) return Succeed();
    if (reply.Result != kResultOk) return Fail(reply.Result);
    const auto data = reply.Data();
    if (data.size() < length) return Fail(kReplyTooShort);
    StepOutcome outcome = Succeed();
    outcome.PlainLines = AddressDumpLines(data.first(length), address);
    return outcome;
}

StepOutcome OptionByteStep(uint8_t result) { return IsSuccessCode(result) ? Succeed() : Fail(result); }

StepOutcome OtpReadStep(const Reply& reply, std::span<uint8_t> dataMemory, int channel) {
    if (reply.Result != kResultOk) return Fail(reply.Result);
    const auto data = reply.Data();
    // One data byte is a bare result code, not OTP data.
    if (data.size() <= 1) return Fail(kReplyTooShort);
    std::copy_n(data.begin(), std::min(data.size(), dataMemory.size()), dataMemory.begin());
    return Succeed(OtpReadDoneText(channel));
}

}  // namespace readback
