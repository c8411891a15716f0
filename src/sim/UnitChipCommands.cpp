// The commands that work on the chip in the socket.
#include <algorithm>
#include <cstring>

#include "sim/Unit.h"
#include "sim/UnitCodes.h"

namespace sim {

namespace {

constexpr size_t kBlockBytes = 4096;
constexpr size_t kWriteOptionData = kChipHeaderSize + kOptionBytes;  // 192
constexpr size_t kProgramData = kChipHeaderSize + kBlockBytes;       // 4160
constexpr size_t kDataMemoryData = kChipHeaderSize + kOtpDataSize;   // 592
// This flag in a program-block parameter marks the last block. It is masked off before the offset
// is checked, e.g. 0x8010 is the block at 16 KB.
constexpr uint16_t kLastBlockFlag = 0x8000;
// OTP data is written and reported in 64-byte chunks. With 528 bytes (592 less the 64-byte header)
// that makes 9 chunks, the last of 16 bytes.
constexpr size_t kOtpReportChunk = 64;

// Report step codes.
constexpr uint8_t kStepStart = 0x10;
constexpr uint8_t kStepDataProgram = 0x50;
constexpr uint8_t kStepDataVerify = 0x80;
constexpr uint8_t kStepFinal = 0xF0;
constexpr uint8_t kResultDataWrite = 0x2D;

}  // namespace

// Returns 0 when the command may go on, otherwise the result code to answer with. On success the
// chip's Flash is fitted to the header's size, e.g. 64 KB gives 65536 bytes, before any
// sub-function runs.
uint8_t Unit::PrepareChip(const ChipHeader& header) {
    if (!chip_) return kResultNoChip;
    if (header.FlashSizeKB == 0 || header.FlashSizeKB > kMaxFlashKB) return kResultFlashSize;
    chip_->FitFlash(static_cast<uint32_t>(header.FlashSizeKB) * 1024);
    return 0;
}

std::vector<Emission> Unit::ChipOperation(const uint8_t* p, const uint8_t* data, size_t count) {
    const uint16_t sub = ReadLe16(p + 1);
    // Failures found before the sub-function is known are answered with the blank-check time.
    if (count < kChipHeaderSize) return {Result(Operation::BlankCheck, p, kResultPacketError)};
    const ChipHeader header = ParseChipHeader(data);
    if (const uint8_t stop = PrepareChip(header)) return {Result(Operation::BlankCheck, p, stop)};
    SimChip& chip = *chip_;
    switch (sub) {
        case kSubErase: chip.Erase(); return {Result(Operation::Erase, p, kResultDone)};
        case kSubBlankCheck:
            // Read protection is reported ahead of write protection when both are set.
            if (chip.ReadProtected()) return {Result(Operation::BlankCheck, p, kResultReadProtected)};
            if (chip.WriteProtected()) return {Result(Operation::BlankCheck, p, kResultWriteProtected)};
            return {Result(Operation::BlankCheck, p, chip.IsBlank() ? kResultDone : kResultNotBlank)};
        case kSubReadOption: return {Reply(Operation::ReadOption, ReplyPacket(p, chip.Options().data(), kOptionBytes))};
        case kSubWriteOption:
            // Option writes need exactly the header plus kOptionBytes (192 in all). Read
            // protection requested by the header is set only after the new options are stored.
            if (count != kWriteOptionData) return {Result(Operation::WriteOption, p, kResultPacketError)};
            if (chip.WriteProtected()) return {Result(Operation::WriteOption, p, kResultWriteProtected)};
            std::memcpy(chip.Options().data(), data + kChipHeaderSize, kOptionBytes);
            if (header.WantsReadProtection()) chip.SetReadProtected();
            return {Result(Operation::WriteOption, p, kResultDone)};
        case kSubReadChipId: return {Reply(Operation::ChipId, ReplyPacket(p, chip.Id().data(), kChipIdSize))};
        case kSubReadAddress: {
            const uint32_t length = header.ReadLength;
            if (length == 0 || length > kBlockBytes) return {Result(Operation::ReadAddress, p, kResultPacketError)};
            if (chip.ReadProtected()) return {Result(Operation::ReadAddress, p, kResultReadProtected)};
            // ReadAddress is absolute and its offset from FlashStart is taken in 64 bits. For
            // example, FlashStart 0x08000000, ReadAddress 0x08001000 and 256 bytes read offsets
            // 4096..4351, which must lie within the chip's Flash.
            const uint64_t offset = static_cast<uint64_t>(header.ReadAddress) - header.FlashStart;
            if (header.ReadAddress < header.FlashStart || offset + length > chip.FlashBytes())
                return {Result(Operation::ReadAddress, p, kResultOutOfRange)};
            Bytes bytes(length);
            chip.Read(static_cast<uint32_t>(offset), bytes.data(), length);
            return {Reply(Operation::ReadAddress, ReplyPacket(p, bytes.data(), length))};
        }
        default: return {Result(Operation::BlankCheck, p, kResultUnknownCommand)};
    }
}

std::vector<Emission> Unit::ProgramBlock(const uint8_t* p, const uint8_t* data, size_t count) {
    if (count != kProgramData) return {Result(Operation::Program, p, kResultPacketError)};
    const ChipHeader header = ParseChipHeader(data);
    if (const uint8_t stop = PrepareChip(header)) return {Result(Operation::Program, p, stop)};
    SimChip& chip = *chip_;
    // Programming needs an unprotected chip. A Program call that reports false answers
    // kResultNotErased instead of done.
    if (chip.ReadProtected()) return {Result(Operation::Program, p, kResultReadProtected)};
    if (chip.WriteProtected()) return {Result(Operation::Program, p, kResultWriteProtected)};
    const uint16_t kb = ReadLe16(p + 1) & ~kLastBlockFlag;
    if (kb % 4 != 0 || kb >= header.FlashSizeKB) return {Result(Operation::Program, p, kResultOutOfRange)};
    const bool clean = chip.Program(static_cast<uint32_t>(kb) * 1024, data + kChipHeaderSize, kBlockBytes);
    return {Result(Operation::Program, p, clean ? kResultDone : kResultNotErased)};
}

std::vector<Emission> Unit::WriteDataMemory(const uint8_t* p, const uint8_t* data, size_t count) {
    if (count != kDataMemoryData) return {Result(Operation::DataMemory, p, kResultPacketError)};
    const ChipHeader header = ParseChipHeader(data);
    // Reports are spaced by a tenth of the data-memory time but never closer than kReportGap. With
    // 100 ms, frames go out at 10, 30, 50 ms and so on.
    const Micros step = times_.of(Operation::DataMemory) / 10;
    Micros at = step;
    std::vector<Emission> out;
    const auto report = [&](uint8_t code, uint8_t result, uint16_t position, uint16_t size) {
        out.push_back(Emission{Emission::Kind::Packet, at, ReportPacket(code, result, position, size)});
        at += std::max(step, kReportGap);
    };
    // The start report goes out even when the chip check then fails; a final report carrying the
    // stop code follows it.
    report(kStepStart, kResultDone, 0, 0);
    uint8_t stop = PrepareChip(header);
    if (!stop && chip_->ReadProtected()) stop = kResultReadProtected;
    if (!stop && chip_->WriteProtected()) stop = kResultWriteProtected;
    if (stop) {
        report(kStepFinal, stop, 0, 0);
        return out;
    }
    constexpr uint16_t chunks = (kOtpDataSize + kOtpReportChunk - 1) / kOtpReportChunk;
    bool clean = true;
    for (uint16_t i = 0; i < chunks; ++i) {
        const size_t from = i * kOtpReportChunk;
        const size_t n = std::min(kOtpReportChunk, kOtpDataSize - from);
        // clean is combined after the call, so every chunk is written even once one has failed.
        // Each chunk's report gives its index and the chunk count.
        clean = chip_->ProgramData(static_cast<uint32_t>(from), data + kChipHeaderSize + from, n) && clean;
        report(kStepDataProgram, kResultDone, i, chunks);
    }
    report(kStepDataVerify, kResultDone, 0, 0);
    // The final result is done only when every chunk programmed cleanly.
    report(kStepFinal, clean ? kResultDone : kResultDataWrite, 0, 0);
    return out;
}

std::vector<Emission> Unit::ReadFlashBlock(const uint8_t* p, const uint8_t* data, size_t count) {
    if (count != kChipHeaderSize) return {Result(Operation::ReadBlock, p, kResultPacketError)};
    const ChipHeader header = ParseChipHeader(data);
    if (const uint8_t stop = PrepareChip(header)) return {Result(Operation::ReadBlock, p, stop)};
    if (chip_->ReadProtected()) return {Result(Operation::ReadBlock, p, kResultReadProtected)};
    const uint16_t kb = ReadLe16(p + 1);
    // The parameter is the block's offset in KB, a multiple of 4 below the Flash size; the reply
    // carries the full 4096 bytes.
    if (kb % 4 != 0 || kb >= header.FlashSizeKB) return {Result(Operation::ReadBlock, p, kResultOutOfRange)};
    Bytes bytes(kBlockBytes);
    chip_->Read(static_cast<uint32_t>(kb) * 1024, bytes.data(), bytes.size());
    return {Reply(Operation::ReadBlock, ReplyPacket(p, bytes.data(), bytes.size()))};
}

std::vector<Emission> Unit::ReadDataBlock(const uint8_t* p, const uint8_t* data, size_t count) {
    if (count != kChipHeaderSize) return {Result(Operation::ReadData, p, kResultPacketError)};
    const ChipHeader header = ParseChipHeader(data);
    if (const uint8_t stop = PrepareChip(header)) return {Result(Operation::ReadData, p, stop)};
    if (chip_->ReadProtected()) return {Result(Operation::ReadData, p, kResultReadProtected)};
    // The readable data memory is the header's size capped at kDataMemorySize, and the parameter
    // is in KB. The last chunk may be short, e.g. 6144 bytes from KB 4 gives 2048. A start at or
    // past the size, including any read when the size is 0, is out of range.
    const size_t size = std::min<size_t>(header.DataSize, kDataMemorySize);
    const size_t from = static_cast<size_t>(ReadLe16(p + 1)) * 1024;
    if (from >= size) return {Result(Operation::ReadData, p, kResultOutOfRange)};
    const size_t n = std::min(kBlockBytes, size - from);
    return {Reply(Operation::ReadData, ReplyPacket(p, chip_->Data().data() + from, n))};
}

}  // namespace sim
