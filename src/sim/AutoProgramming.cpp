// The unit programming a chip by itself from its download, reporting each
// step in report frames.
#include <algorithm>

#include "sim/Unit.h"
#include "sim/UnitCodes.h"

namespace sim {

namespace {

constexpr uint8_t kStepStart = 0x10;
constexpr uint8_t kStepBlankCheck = 0x20;
constexpr uint8_t kStepErase = 0x30;
constexpr uint8_t kStepProgram = 0x40;
constexpr uint8_t kStepDataProgram = 0x50;
constexpr uint8_t kStepVerify = 0x70;
constexpr uint8_t kStepDataVerify = 0x80;
constexpr uint8_t kStepOptionBytes = 0xA0;
constexpr uint8_t kStepFinal = 0xF0;

}  // namespace

// Puts the current serial_ into the image copy at SerialAddress, taken relative to FlashStart, as
// four bytes whose order the header's flag picks. It returns false, leaving the image untouched,
// when numbering is off, the address lies below FlashStart, or the four bytes do not fit. Example:
// FlashStart 0x08000000 and SerialAddress 0x08000100 give offset 0x100, and serial 0x12345678 in
// little-endian order writes 78 56 34 12 there.
bool Unit::WriteSerialNumber(Bytes& image) const {
    const ConfigBlock& c = *config_;
    if (!c.SerialNumbersOn() || c.SerialAddress < c.Header.FlashStart) return false;
    // Held in 64 bits so that at + 4 cannot wrap round in the bounds test below.
    const uint64_t at = static_cast<uint64_t>(c.SerialAddress) - c.Header.FlashStart;
    if (at + 4 > image.size()) return false;
    for (size_t i = 0; i < 4; ++i) {
        const size_t shift = c.Header.SerialBigEndian() ? 8 * (3 - i) : 8 * i;
        image[at + i] = static_cast<uint8_t>(serial_ >> shift);
    }
    return true;
}

// Builds the run's report frames as a timeline. Each step adds its device time to at, and report()
// stamps the next packet at that time. Every exit goes through ApplyFaults, so faults set up for
// Auto still act on the frames of an aborted run.
std::vector<Emission> Unit::AutoProgram(Micros start) {
    std::vector<Emission> out;
    Micros at = start;
    const auto report = [&](uint8_t step, uint8_t result, uint16_t position, uint16_t size) {
        // A report is never placed earlier than kReportGap after the previous emission's after
        // time, even when the added device times are zero.
        if (!out.empty()) at = std::max(at, out.back().after + kReportGap);
        out.push_back(Emission{Emission::Kind::Packet, at, ReportPacket(step, result, position, size)});
    };
    // Only kResultDone counts as a good chip; any other result, including a fault's code, counts
    // as failed.
    const auto finish = [&](uint8_t result) {
        report(kStepFinal, result, 0, 0);
        if (result == kResultDone)
            ++good_;
        else
            ++failed_;
    };
    const ConfigBlock& c = *config_;
    SimChip& chip = *chip_;

    report(kStepStart, kResultDone, 0, 0);
    // A Code fault aimed at Auto ends the run right after the start report, with the fault's code
    // as the final result, before the chip is touched.
    for (const auto& f : faults_) {
        if (f.kind == FaultKind::Code && f.filter.matches({CommandKey::Kind::Auto})) {
            finish(f.code);
            return ApplyFaults(faults_, {CommandKey::Kind::Auto}, nullptr, std::move(out), random_);
        }
    }
    // Once produced_ reaches ProductionLimit, every further run fails with a command error and
    // leaves the chip as it is.
    if (c.LimitEnabled() && produced_ >= c.ProductionLimit) {
        finish(kResultCommandError);
        return ApplyFaults(faults_, {CommandKey::Kind::Auto}, nullptr, std::move(out), random_);
    }
    chip.FitFlash(static_cast<uint32_t>(c.Header.FlashSizeKB) * 1024);

    at += times_.of(Operation::BlankCheck);
    report(kStepBlankCheck, kResultDone, 0, 0);
    // A read- or write-protected chip is always erased, even with StopWhenNotBlank set. Only an
    // unprotected chip that is not blank stops the run with kResultNotBlank.
    const bool locked = chip.ReadProtected() || chip.WriteProtected();
    if (locked || !chip.IsBlank()) {
        if (!locked && c.Header.StopWhenNotBlank()) {
            finish(kResultNotBlank);
            return ApplyFaults(faults_, {CommandKey::Kind::Auto}, nullptr, std::move(out), random_);
        }
        at += times_.of(Operation::Erase);
        chip.Erase();
        report(kStepErase, kResultDone, 0, 0);
    }

    // Works on a copy, so the serial number written for this chip never enters the stored download
    // image_.
    Bytes image = image_;
    const bool serialWritten = WriteSerialNumber(image);
    // Rounds up to whole 4096-byte blocks, and each report carries the block index and the count.
    // Example: 10000 bytes give 3 blocks, and the last one programs 10000 - 8192 = 1808 bytes.
    const uint16_t blocks = static_cast<uint16_t>((image.size() + 4095) / 4096);
    for (uint16_t b = 0; b < blocks; ++b) {
        const size_t from = static_cast<size_t>(b) * 4096;
        chip.Program(static_cast<uint32_t>(from), image.data() + from, std::min<size_t>(4096, image.size() - from));
        at += times_.of(Operation::Program);
        report(kStepProgram, kResultDone, b, blocks);
    }
    if (!otpData_.empty()) {
        chip.ProgramData(0, otpData_.data(), otpData_.size());
        at += times_.of(Operation::DataMemory);
        report(kStepDataProgram, kResultDone, 0, 1);
    }
    // Verify time is charged once per programmed block.
    at += times_.of(Operation::ReadBlock) * blocks;
    report(kStepVerify, kResultDone, 0, 0);
    if (!otpData_.empty()) {
        at += times_.of(Operation::ReadData);
        report(kStepDataVerify, kResultDone, 0, 0);
    }
    // Option bytes are copied from the download, and read protection is set only when the header
    // asks for it.
    if (c.Header.WantsReadProtection()) {
        at += times_.of(Operation::WriteOption);
        chip.Options() = c.OptionBytes;
        chip.SetReadProtected();
        report(kStepOptionBytes, kResultDone, 0, 0);
    }
    ++produced_;
    if (serialWritten) {
        serialsWritten_.push_back(serial_);
        // Keeps at most kSerialsKept numbers and drops the oldest first.
        if (serialsWritten_.size() > kSerialsKept) serialsWritten_.erase(serialsWritten_.begin());
    }
    // The serial advances by SerialStep on every good run while numbering is on, even when
    // WriteSerialNumber could not place it.
    if (c.SerialNumbersOn()) serial_ += c.SerialStep;
    finish(kResultDone);
    return ApplyFaults(faults_, {CommandKey::Kind::Auto}, nullptr, std::move(out), random_);
}

}  // namespace sim
