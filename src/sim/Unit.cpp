/*
 * Turns each frame from the line into the unit's replies. HandleFrame checks status, checksum and
 * length, Dispatch routes a valid packet by its command byte, and every reply passes through the
 * unit's faults. A download builds up in order: RAM code clears any earlier configuration and
 * image, the configuration sizes the image, and image blocks fill it; only a complete one lets the
 * unit program a chip by itself. Firmware blocks collect separately until Restart checks them.
 */
#include "sim/Unit.h"

#include <algorithm>
#include <cstring>

#include "firmware/FirmwareBlock.h"
#include "protocol/Frame.h"
#include "sim/SampleFirmware.h"
#include "sim/UnitCodes.h"

namespace sim {

namespace {

constexpr uint8_t kNoCommand[kPacketHeaderSize] = {};
constexpr uint8_t kRestartMark[5] = {0x52, 0x45, 0x53, 0x54, 0xA8};  // "REST", 0xA8
constexpr size_t kRamCodeSize = 4096;
constexpr size_t kImageBlockSize = 4096;

}  // namespace

// Accepts 1 to kIdentityTextMax characters, each printable ASCII 0x20..0x7E.
bool IsIdentityText(const std::string& text) {
    if (text.empty() || text.size() > kIdentityTextMax) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

Unit::Unit(int index, std::string model, std::string version, const DeviceTimes& times, bool realTiming)
    : index_(index),
      model_(std::move(model)),
      version_(std::move(version)),
      times_(times),
      realTiming_(realTiming),
      random_(0x52420000u + static_cast<uint32_t>(index)),
      firmwareImage_(kFirmwareImageSize, 0xFF),
      firmwareBlocks_(kFirmwareBlocks, false) {
    // The socket starts with a blank chip whose id uses insertion count 1; InsertChip raises the
    // count before each new id.
    chip_.emplace(ChipKind::Blank, MakeChipId(index_, chipsInserted_));
}

Emission Unit::Reply(Operation op, Bytes packet) const {
    return Emission{Emission::Kind::Packet, times_.of(op), std::move(packet)};
}

Emission Unit::Result(Operation op, const uint8_t* command, uint8_t result) const {
    return Reply(op, ResultPacket(command, result));
}

std::vector<Emission> Unit::HandleFrame(uint8_t status, const uint8_t* p, size_t length) {
    ++frames_;
    // The identify request is not a well-formed frame, so it arrives with a format-error status
    // and is matched on its raw bytes.
    if (status == protocol::FrameFormatError && length == sizeof kIdentifyRequest &&
        std::memcmp(p, kIdentifyRequest, sizeof kIdentifyRequest) == 0) {
        std::vector<Emission> out{Reply(Operation::Identify, IdentityPacket(IdentityText(), index_))};
        return ApplyFaults(faults_, {CommandKey::Kind::Identify}, nullptr, std::move(out), random_);
    }
    // Any other decode failure answers with a packet error; faults still apply, keyed on command 0
    // with parameter 0.
    if (status != 0) {
        std::vector<Emission> out{Result(Operation::Identify, kNoCommand, kResultPacketError)};
        return ApplyFaults(faults_, {CommandKey::Kind::Packet, 0, 0}, kNoCommand, std::move(out), random_);
    }
    const CommandKey key{CommandKey::Kind::Packet, p[0], ReadLe16(p + 1)};
    std::vector<Emission> out;
    // The checksum of the first length - 3 bytes must match the little-endian value in the last
    // two bytes, and the data length at offset 6 plus the overhead must equal the frame length.
    const uint16_t sum = protocol::FrameChecksum(p, 0, static_cast<uint32_t>(length - 3));
    if (sum != ReadLe16(p + length - 2))
        out.push_back(Result(Operation::Identify, p, kResultPacketChecksum));
    else if (ReadLe16(p + 6) + kPacketOverhead != length)
        out.push_back(Result(Operation::Identify, p, kResultPacketError));
    else
        out = Dispatch(p, p + kPacketHeaderSize, length - kPacketOverhead);
    return ApplyFaults(faults_, key, p, std::move(out), random_);
}

std::vector<Emission> Unit::Dispatch(const uint8_t* p, const uint8_t* data, size_t count) {
    switch (p[0]) {
        case kCmdRamCode: return RamCode(p, count);
        case kCmdConfig: return Configuration(p, data, count);
        case kCmdImageBlock: return ImageBlock(p, data, count);
        case kCmdRestart: Restart(p, count); return {};
        case kCmdChipOperation: return ChipOperation(p, data, count);
        case kCmdProgramBlock: return ProgramBlock(p, data, count);
        case kCmdWriteDataMemory: return WriteDataMemory(p, data, count);
        case kCmdReadFlashBlock: return ReadFlashBlock(p, data, count);
        case kCmdReadDataBlock: return ReadDataBlock(p, data, count);
        case kCmdFirmwareBlock: return FirmwareBlock(p, data, count);
        default: return {Result(Operation::Identify, p, kResultUnknownCommand)};
    }
}

std::vector<Emission> Unit::RamCode(const uint8_t* p, size_t count) {
    // The loader must be exactly 4096 bytes. Accepting it discards the configuration, OTP data and
    // image, so DownloadReady stays false until those arrive again.
    if (count != kRamCodeSize) return {Result(Operation::RamCode, p, kResultPacketError)};
    // A new loader starts a new download; the configuration and image follow.
    ramCode_ = true;
    config_.reset();
    otpData_.clear();
    image_.clear();
    imageBlocks_.clear();
    return {Result(Operation::RamCode, p, kResultOk)};
}

std::vector<Emission> Unit::Configuration(const uint8_t* p, const uint8_t* data, size_t count) {
    if (count != kConfigData && count != kConfigDataWithOtp) return {Result(Operation::Config, p, kResultPacketError)};
    Bytes plain(data, data + count);
    // The data is unscrambled with a key taken from the parameter and holds two copies of the
    // block; each copy must pass its checks and both must match, with a bad magic giving a packet
    // error and a bad check or sum a checksum error.
    ApplyConfigKey(plain.data(), plain.size(), ConfigScrambleKey(ReadLe16(p + 1)));
    for (size_t copy = 0; copy < 2; ++copy) {
        switch (CheckConfigBlock(plain.data() + copy * kConfigBlockSize)) {
            case BlockCheck::Ok: break;
            case BlockCheck::BadMagic: return {Result(Operation::Config, p, kResultPacketError)};
            case BlockCheck::BadCheck:
            case BlockCheck::BadSum: return {Result(Operation::Config, p, kResultPacketChecksum)};
        }
    }
    if (std::memcmp(plain.data(), plain.data() + kConfigBlockSize, kConfigBlockSize) != 0)
        return {Result(Operation::Config, p, kResultPacketError)};
    ConfigBlock config = ParseConfigBlock(plain.data());
    const uint16_t kb = config.Header.FlashSizeKB;
    // A size of 0 or above kMaxFlashKB is refused before anything is kept, so the earlier download
    // stays intact.
    if (kb == 0 || kb > kMaxFlashKB) return {Result(Operation::Config, p, kResultFlashSize)};

    config_ = std::move(config);
    // Bytes past the two blocks are the OTP data, empty when none came. The image starts at 0xFF
    // with one flag per 4 KB, e.g. 6 KB gives 6144 bytes and 2 flags.
    otpData_.assign(plain.begin() + kConfigData, plain.end());
    image_.assign(static_cast<size_t>(kb) * 1024, 0xFF);
    imageBlocks_.assign((kb + 3) / 4, false);
    serial_ = config_->SerialStart;
    serialsWritten_.clear();
    produced_ = 0;
    return {Result(Operation::Config, p, kResultOk)};
}

std::vector<Emission> Unit::ImageBlock(const uint8_t* p, const uint8_t* data, size_t count) {
    if (count != kImageBlockSize) return {Result(Operation::ImageBlock, p, kResultPacketError)};
    if (!config_) return {Result(Operation::ImageBlock, p, kResultCommandError)};
    const uint16_t kb = ReadLe16(p + 1);
    // The last block may be short, e.g. at offset 4 of a 6 KB Flash only 2048 bytes are copied.
    if (kb % 4 != 0 || kb >= config_->Header.FlashSizeKB) return {Result(Operation::ImageBlock, p, kResultOutOfRange)};
    const size_t at = static_cast<size_t>(kb) * 1024;
    std::memcpy(image_.data() + at, data, std::min(kImageBlockSize, image_.size() - at));
    imageBlocks_[kb / 4] = true;
    return {Result(Operation::ImageBlock, p, kResultOk)};
}

bool Unit::DownloadReady() const {
    return ramCode_ && config_ && std::all_of(imageBlocks_.begin(), imageBlocks_.end(), [](bool b) { return b; });
}

void Unit::Restart(const uint8_t* p, size_t count) {
    // Only a packet with two data bytes and the restart mark from header offset 1 counts; anything
    // else is ignored without a reply.
    if (count != 2 || std::memcmp(p + 1, kRestartMark, sizeof kRestartMark) != 0) return;
    // A firmware upload counts when its blocks run without a gap from the
    // first up to the last one announced; the unit then boots the new image.
    size_t run = 0;
    while (run < firmwareBlocks_.size() && firmwareBlocks_[run]) ++run;
    // The blocks needed are one less than the announced count, and at least 1. For example, 5
    // announced needs blocks 0..3, and 0 or 1 announced needs block 0.
    const size_t needed = std::max<size_t>(1, firmwareAnnounced_ > 0 ? firmwareAnnounced_ - 1u : 1u);
    if (run >= needed) {
        if (const auto version = FirmwareVersionInImage(firmwareImage_.data(), run * firmware::kBlockImageBytes))
            version_ = *version;
    }
    // Every restart, booted or not, clears the received blocks, so an upload starts over.
    std::fill(firmwareBlocks_.begin(), firmwareBlocks_.end(), false);
    firmwareAnnounced_ = 0;
}

std::vector<Emission> Unit::FirmwareBlock(const uint8_t* p, const uint8_t* data, size_t count) {
    if (count != firmware::kBlockImageBytes) return {Result(Operation::Firmware, p, kResultPacketError)};
    const uint16_t address = ReadLe16(p + 1);
    // The block must lie within the 64 KB image. Its header must carry the block number the
    // address implies and the block marker, and the address must sit on a 1024-address boundary
    // from kFirmwareStart.
    if (address < firmware::kFirmwareStart ||
        firmware::FirmwareImageOffset(address) + firmware::kBlockImageBytes > kFirmwareImageSize)
        return {Result(Operation::Firmware, p, kResultOutOfRange)};
    const uint8_t block = firmware::FirmwareBlockNumber(address);
    if (p[3] != block || p[5] != firmware::kFirmwareBlockMarker || (address - firmware::kFirmwareStart) % 1024 != 0)
        return {Result(Operation::Firmware, p, kResultPacketError)};
    uint8_t plain[firmware::kBlockImageBytes];
    if (!firmware::UnscrambleFirmwareBlock(data, block, plain))
        return {Result(Operation::Firmware, p, kResultPacketError)};
    std::memcpy(firmwareImage_.data() + firmware::FirmwareImageOffset(address), plain, sizeof plain);
    firmwareBlocks_[block] = true;
    // Restart uses the count at offset 4 of the latest accepted block.
    firmwareAnnounced_ = p[4];
    return {Result(Operation::Firmware, p, kResultOk)};
}

std::vector<Emission> Unit::InsertChip(ChipKind kind) {
    chip_.emplace(kind, MakeChipId(index_, ++chipsInserted_));
    if (!DownloadReady() || !config_->Header.AutoDetectOn()) return {};
    // With line timing, the chip-in delay counts 30 ms steps, e.g. 5 waits 150 ms before the run;
    // otherwise the run starts at once.
    const Micros settle = realTiming_ ? Micros(config_->Header.ChipInDelay * 30 * 1000) : Micros{0};
    return AutoProgram(settle);
}

void Unit::SetChipKind(ChipKind kind) {
    // Keeps the chip's id; an empty socket stays empty.
    if (chip_) chip_.emplace(kind, chip_->Id());
}

std::string Unit::PressStart(std::vector<Emission>& out) {
    if (!chip_) return "no chip in the socket";
    if (!DownloadReady()) return "the unit has no complete download";
    // Unlike an insertion, the key ignores the chip-detection setting and starts at once.
    out = AutoProgram(Micros{0});
    return {};
}

UnitStatus Unit::Status() const {
    UnitStatus s;
    s.identity = IdentityText();
    s.chipPresent = chip_.has_value();
    if (chip_) s.chip = chip_->Kind();
    s.download = DownloadReady() ? "ready" : (ramCode_ || config_) ? "partial" : "none";
    s.good = good_;
    s.failed = failed_;
    s.frames = frames_;
    for (const auto& f : faults_) s.faults.push_back(f.text());
    s.serials = serialsWritten_;
    return s;
}

}  // namespace sim
