#pragma once
// The HC32F46x protection: read-protection level, data encryption and the
// security authentication code, turned into ProtectByte, ChipFlags and
// option bytes 0..47. The protection form (app::THC32xOptSetFrm) shows the
// stored choice and applies the operator's.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "chips/ChipSettings.h"

namespace chips {

struct SecuritySettings {
    // The code offered for level 1 and shown before the first OK. The
    // maker's code is only the default, so a site can use its own.
    std::string DefaultSecurityCode = "3C A7 19 E2 64 0B D8 71 2F 95 4E C6";
};

// The state the protection is read from and written to.
struct ProtectionFields {
    uint8_t& ProtectByte;
    uint8_t& ChipFlags;
    std::span<uint8_t, kOptionBufferSize> Option;
};

inline constexpr uint8_t kChipFlagWriteProtection = 0x10;  // bit 4
inline constexpr uint8_t kChipFlagEncryption = 0x20;       // bit 5
inline constexpr uint8_t kProtectEncryption = 0x80;        // bit 7 of ProtectByte
inline constexpr size_t kSecurityCodeOffset = 28;
inline constexpr size_t kSecurityCodeShown = 12;   // bytes 28..39
inline constexpr size_t kProtectionAreaSize = 48;  // bytes 0..47, rewritten by a choice
inline constexpr int kSecurityCodeMaxLength = 36;
// The code shown for every level but 1.
inline constexpr const char* kNoSecurityCode = "FF FF FF FF FF FF FF FF FF FF FF FF";

// The operator's choice: level 0 (none), 1 or 2, encryption, the code's text.
struct ProtectionChoice {
    int level = 0;
    bool encrypt = false;
    std::string securityCode;
};

// The choice the stored state stands for: its level, its encryption bit
// and the code at bytes 28..39.
ProtectionChoice StoredProtection(const ProtectionFields& fields);

// The code offered when the operator picks a level.
std::string OfferedSecurityCode(int level, const SecuritySettings& settings);

// Rewrites bytes 0..47 (0xFF, the level's word, the plain-data word
// without encryption, the parsed code from byte 28, bounded to the area
// whatever the text's length), ProtectByte and the protection and
// encryption bits of ChipFlags. A level outside 0..2 counts as the nearest.
void ApplyProtection(const ProtectionFields& fields, const ProtectionChoice& choice);

}  // namespace chips
