/*
 * Turns a chip choice into plain values. CommitChip builds the stored commit from a name, a series
 * code and a list position, and DeriveChipSettings computes the settings from the name and the
 * committed fields. DeriveSelection runs both together into one outcome. Most values come from
 * name-prefix rules or from the series code, type index and flash size.
 */
#include "chips/ChipSettings.h"

#include <algorithm>
#include <initializer_list>

#include "chips/Catalogue.h"

namespace chips {
namespace {

bool StartsWithAny(std::string_view name, std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](auto p) { return name.starts_with(p); });
}

// The prefixes that mark the small parts without a spare word.
bool IsSmallPart(std::string_view name) { return StartsWithAny(name, {"HC32L110", "HC32F00"}); }

}  // namespace

// Example: HC32F002C4PZ committed at position 0 in series code 0x00 has TypeIndex 0x80 and gets
// 0x80; a type in series code 0x40 gets 0x08.
uint8_t ChipFlagsFor(uint8_t chipCode, uint8_t typeIndex) {
    if (chipCode <= 0x10) return typeIndex >= kF002TypeBit ? 0x80 : 0;
    if (chipCode == kSeriesCodeF46x) return 0;
    return 0x08;
}

ChipCommit CommitChip(std::string chipName, uint8_t chipCode, size_t listIndex) {
    ChipCommit c;
    c.TypeIndex = static_cast<uint8_t>(listIndex);
    c.ChipCode = chipCode;
    c.FlashSizeKB = FlashSizeKBFromName(chipName);
    // The F002 bit is added before ChipFlagsFor runs, because that function reads it from
    // TypeIndex. The name is moved into the commit last, because the calls above still read it.
    if (chipName.starts_with("HC32F002")) c.TypeIndex = static_cast<uint8_t>(c.TypeIndex + kF002TypeBit);
    c.ChipFlags = ChipFlagsFor(c.ChipCode, c.TypeIndex);
    c.ChipVariant = ChipVariantForName(chipName);
    c.BslBaudIndex = BslBaudIndexForName(chipName);
    c.ChipName = std::move(chipName);
    return c;
}

uint8_t BslBaudIndexForName(std::string_view name) {
    if (name.starts_with("HC32L110")) return 1;
    if (name.starts_with("HC32F030")) return 2;
    if (name.starts_with("HC32F00")) return 1;
    return 2;  // "HC32L130", "HC32L136" and every other name
}

uint8_t ChipVariantForName(std::string_view name) {
    if (IsSmallPart(name)) return 0;
    if (StartsWithAny(name, {"HC32F030", "HC32L13"})) return 0;
    if (StartsWithAny(name, {"HC32L17", "HC32L19", "HC32F17", "HC32F19"})) return 4;
    if (StartsWithAny(name, {"HC32L072", "HC32L073"})) return 2;
    return 0;
}

uint16_t SpareWordBForName(std::string_view name) { return IsSmallPart(name) ? 0x0000 : 0xFFFF; }

// Example: code 0x10 gives 0xA0 with 128 KB and 0x80 with 64 KB; code 0x00 with the F002 bit gives
// 0 whatever the size.
uint8_t MemClassFlagsFor(uint8_t chipCode, uint8_t typeIndex, uint16_t flashSizeKB) {
    const uint8_t bySize = flashSizeKB > 64 ? 0xA0 : 0x80;
    if (chipCode == 0x00) return typeIndex >= kF002TypeBit ? 0 : bySize;
    if (chipCode == kSeriesCodeF46x) return 0x10;
    if (chipCode == 0x20) return 0x08;
    if (chipCode >= 0x40) return 0x20;
    return bySize;
}

ChipSettings DeriveChipSettings(std::string_view chipName, uint8_t chipCode, uint8_t typeIndex, uint16_t flashSizeKB) {
    ChipSettings s;
    s.ProtectionSettable = chipCode == kSeriesCodeF46x;
    s.InterfaceSelectable = chipCode != kSeriesCodeF46x;
    s.FlashSizeText = FlashSizeKBCaption(flashSizeKB);
    s.BslBaudIndex = BslBaudIndexForName(chipName);
    s.BslBaudChoice = s.BslBaudIndex;
    s.MemClassFlags = MemClassFlagsFor(chipCode, typeIndex, flashSizeKB);
    s.SpareWordB = SpareWordBForName(chipName);
    s.ChipVariant = ChipVariantForName(chipName);
    s.FlashStart = 0;
    // Computed in 32 bits, because 3072 KB times 1024 exceeds 16 bits; 64 KB gives FlashEnd
    // 0xFFFF.
    s.FlashEnd = s.FlashStart + uint32_t{flashSizeKB} * 1024u - 1u;
    s.FileStart = s.FlashStart;
    s.FileEnd = s.FlashEnd;
    return s;
}

std::string FlashSizeCaption(uint16_t flashSizeKB) { return std::to_string(flashSizeKB) + "K"; }

std::string FlashSizeKBCaption(uint16_t flashSizeKB) { return std::to_string(flashSizeKB) + " KB."; }

std::string DataSizeCaption(uint16_t dataSize) {
    return dataSize > 0 ? std::to_string(dataSize) + "Byte" : std::string("NILL");
}

std::string ChipSelectedInfo(std::string_view chipName) {
    return "Chip \"" + std::string(chipName) + "\" has been selected!";
}

void ResetOptionBuffer(std::span<uint8_t, kOptionBufferSize> option) {
    std::fill_n(option.begin(), kOptionBytesUsed, uint8_t{0xFF});
}

SelectionOutcome DeriveSelection(ChipCommit commit) {
    SelectionOutcome o;
    o.commit = std::move(commit);
    const auto& c = o.commit;
    o.settings = DeriveChipSettings(c.ChipName, c.ChipCode, c.TypeIndex, c.FlashSizeKB);
    o.ReadBackSizeKB = c.FlashSizeKB;
    o.InfoText = ChipSelectedInfo(c.ChipName);
    // DeriveChipSettings leaves ProgrammingInterface at 0, so the baud controls come out hidden.
    // OtpPresent comes straight from the commit, and CommitChip leaves it false.
    o.LabelBDRVisible = o.ComBoxBDRVisible = o.settings.ProgrammingInterface == 1;
    o.CheckBoxOTPVisible = o.OtpMenuItemsVisible = c.OtpPresent;
    o.lbFlashSizeText = FlashSizeCaption(c.FlashSizeKB);
    o.lbEEPSizeText = DataSizeCaption(c.DataSize);
    const auto ram = SelectRamCode(c.ChipName);
    o.ramCode = ram.which;
    o.ramCodeLength = ram.bytes.size();
    return o;
}

}  // namespace chips
