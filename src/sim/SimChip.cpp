/*
 * Models a socketed chip in memory and maps chip kinds to and from their command words. A new chip
 * has default-size Flash, filled with 0xFF when blank or with a written byte otherwise. Its data
 * memory and option bytes start erased, and its protection is set by its kind. Kind derives the
 * kind back from the flags and the Flash contents. Program and ProgramData AND bytes into their
 * cells and report false when a bit would have to rise, and Erase returns everything to 0xFF
 * without protection.
 */
#include "sim/SimChip.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint8_t kWrittenByte = 0x5A;  // what a "full" chip holds everywhere

}  // namespace

std::optional<ChipKind> ParseChipKind(const std::string& word) {
    if (word == "blank") return ChipKind::Blank;
    if (word == "full") return ChipKind::Full;
    if (word == "protected") return ChipKind::ReadProtected;
    if (word == "wprotected") return ChipKind::WriteProtected;
    return std::nullopt;
}

const char* ChipKindName(ChipKind kind) {
    switch (kind) {
        case ChipKind::Blank: return "blank";
        case ChipKind::Full: return "full";
        case ChipKind::ReadProtected: return "protected";
        case ChipKind::WriteProtected: return "wprotected";
    }
    // Reached only for a value outside the enum.
    return "?";
}

std::array<uint8_t, kChipIdSize> MakeChipId(int unitIndex, uint32_t chipNumber) {
    std::array<uint8_t, kChipIdSize> id{};
    // The same unit and chip number always give the same identifier; the shifts stir the state
    // again before each byte.
    uint32_t x = 0x9E3779B9u ^ (static_cast<uint32_t>(unitIndex) * 0x85EBCA6Bu) ^ (chipNumber * 0xC2B2AE35u);
    for (auto& b : id) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 8);
    }
    // These two bytes replace mixed ones, and id[1] keeps only the low 8 bits of chipNumber.
    id[0] = static_cast<uint8_t>(0x40 + unitIndex);  // the unit stays readable in the identifier
    id[1] = static_cast<uint8_t>(chipNumber);
    return id;
}

SimChip::SimChip(ChipKind kind, std::array<uint8_t, kChipIdSize> id) : id_(id) {
    data_.fill(0xFF);
    options_.fill(0xFF);
    // Full and both protected kinds start fully written, so FitFlash grows them with that same
    // byte.
    fill_ = kind == ChipKind::Blank ? 0xFF : kWrittenByte;  // a protected chip has been programmed
    flash_.assign(kDefaultFlashBytes, fill_);
    readProtected_ = kind == ChipKind::ReadProtected;
    writeProtected_ = kind == ChipKind::WriteProtected;
}

void SimChip::FitFlash(uint32_t bytes) {
    if (bytes != flash_.size()) flash_.resize(bytes, fill_);
}

bool SimChip::IsBlank() const {
    return std::all_of(flash_.begin(), flash_.end(), [](uint8_t b) { return b == 0xFF; });
}

ChipKind SimChip::Kind() const {
    if (readProtected_) return ChipKind::ReadProtected;
    if (writeProtected_) return ChipKind::WriteProtected;
    // Read protection is checked first, so a chip with both flags reports ReadProtected.
    return IsBlank() ? ChipKind::Blank : ChipKind::Full;
}

void SimChip::Erase() {
    std::fill(flash_.begin(), flash_.end(), 0xFF);
    data_.fill(0xFF);
    options_.fill(0xFF);
    // Flash that FitFlash grows after an erase is erased too.
    fill_ = 0xFF;
    readProtected_ = false;
    writeProtected_ = false;
}

bool SimChip::Program(uint32_t offset, const uint8_t* bytes, size_t count) {
    // An offset past the end writes nothing and reports success; a run that crosses the end is cut
    // there.
    if (offset >= flash_.size()) return true;
    const size_t n = std::min(count, flash_.size() - offset);
    bool clean = true;
    for (size_t i = 0; i < n; ++i) {
        uint8_t& cell = flash_[offset + i];
        // Example: cell 0xF0 and byte 0x3C give 0x3C & ~0xF0 = 0x0C, so the write is reported
        // unclean, yet the cell still becomes 0x30.
        if ((bytes[i] & ~cell) != 0) clean = false;
        cell &= bytes[i];
    }
    return clean;
}

void SimChip::Read(uint32_t offset, uint8_t* out, size_t count) const {
    for (size_t i = 0; i < count; ++i) {
        // A 64-bit sum keeps offset plus i from wrapping back into range.
        const uint64_t at = static_cast<uint64_t>(offset) + i;
        out[i] = at < flash_.size() ? flash_[at] : 0xFF;
    }
}

bool SimChip::ProgramData(uint32_t offset, const uint8_t* bytes, size_t count) {
    bool clean = true;
    // Bytes past the end of data memory are dropped, as past Flash.
    for (size_t i = 0; i < count && offset + i < data_.size(); ++i) {
        uint8_t& cell = data_[offset + i];
        if ((bytes[i] & ~cell) != 0) clean = false;
        cell &= bytes[i];
    }
    return clean;
}

}  // namespace sim
