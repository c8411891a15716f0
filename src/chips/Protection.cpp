/*
 * Turns a protection choice into stored state and back. ApplyProtection rewrites ProtectByte, two
 * ChipFlags bits and option bytes 0..47 through the references and span in ProtectionFields.
 * StoredProtection reads that state back as a choice, and OfferedSecurityCode gives the code text
 * for a level.
 */
#include "chips/Protection.h"

#include <algorithm>
#include <array>

#include "chips/SecurityCode.h"

namespace chips {
namespace {

constexpr std::array<uint8_t, 4> kLevel1Word = {0x93, 0x98, 0x55, 0xDC};
constexpr std::array<uint8_t, 4> kLevel2Word = {0xBD, 0x99, 0x29, 0xB7};
constexpr std::array<uint8_t, 4> kPlainDataWord = {0x75, 0x62, 0x11, 0x16};

}  // namespace

ProtectionChoice StoredProtection(const ProtectionFields& fields) {
    // The low two bits are the level, so a stored 3 comes back as level 3, which ApplyProtection
    // would clamp to 2; only bytes 28..39 are shown, although a choice can write code bytes up to
    // 47.
    return {fields.ProtectByte & 3, (fields.ProtectByte & kProtectEncryption) != 0,
            FormatSecurityCode(fields.Option.subspan(kSecurityCodeOffset, kSecurityCodeShown))};
}

std::string OfferedSecurityCode(int level, const SecuritySettings& settings) {
    return level == 1 ? settings.DefaultSecurityCode : kNoSecurityCode;
}

void ApplyProtection(const ProtectionFields& fields, const ProtectionChoice& choice) {
    auto option = fields.Option;
    // Filling first leaves every byte that no word or code byte lands on at 0xFF, e.g. bytes 4..7
    // at level 1.
    std::fill_n(option.begin(), kProtectionAreaSize, uint8_t{0xFF});
    const int level = std::clamp(choice.level, 0, 2);
    fields.ProtectByte = static_cast<uint8_t>(level);
    if (level == 0) {
        fields.ChipFlags &= static_cast<uint8_t>(~kChipFlagWriteProtection);
    } else {
        fields.ChipFlags |= kChipFlagWriteProtection;
        const auto& word = level == 1 ? kLevel1Word : kLevel2Word;
        std::copy(word.begin(), word.end(), option.begin() + (level == 1 ? 0 : 4));
    }
    if (choice.encrypt) {
        fields.ChipFlags |= kChipFlagEncryption;
        fields.ProtectByte |= kProtectEncryption;
    } else {
        std::copy(kPlainDataWord.begin(), kPlainDataWord.end(), option.begin() + 8);
        fields.ChipFlags &= static_cast<uint8_t>(~kChipFlagEncryption);
        fields.ProtectByte &= static_cast<uint8_t>(~kProtectEncryption);
    }
    ParseSecurityCode(choice.securityCode,
                      option.subspan(kSecurityCodeOffset, kProtectionAreaSize - kSecurityCodeOffset));
}

}  // namespace chips
