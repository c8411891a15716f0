/*
 * Decodes the 512-byte project block into a ProjectBlock by reading fixed offsets. Multi-byte
 * fields are little-endian, the option bytes are copied as they stand, and the two text fields go
 * through FieldText. Nothing is validated, so any 512 bytes decode.
 */
#include "image/ProjectBlock.h"

#include <algorithm>

#include "image/ProjectText.h"

namespace image {

namespace {

// Little-endian: the bytes 0x34 0x12 give 0x1234. Get32 puts the low half first in the same way.
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
uint32_t Get32(const uint8_t* at) { return Get16(at) | static_cast<uint32_t>(Get16(at + 2)) << 16; }

}  // namespace

ProjectBlock DecodeProjectBlock(std::span<const uint8_t, kProjectBlockSize> block) {
    const uint8_t* b = block.data();
    ProjectBlock f;
    f.BslBaudIndex = b[6];
    f.DeviceTag = b[7];
    f.ChipCode = b[8];
    f.TypeIndex = b[9];
    f.AutoDetect = b[11];
    f.FlashBytes = Get32(b + 20);
    f.FlashSizeKB = Get16(b + 24);
    f.SpareWordA = Get16(b + 26);
    f.SpareWordB = Get16(b + 28);
    f.DataSize = Get16(b + 30);
    f.DataStart = Get16(b + 34);
    f.LinkFlags = b[36];
    f.ChipFlags = b[37];
    f.OutputFlags = b[38];
    f.ChipMarker = b[39];
    f.BlankFlags = b[40];
    f.MemClassFlags = b[41];
    f.FlashStart = Get32(b + 42);
    f.PowerOnDelay = b[46];
    f.PowerOffDelay = b[47];
    f.ChipInDelay = Get16(b + 48);
    f.ChipOutDelay = Get16(b + 50);
    f.FlashCrc = Get16(b + 52);
    f.FlashSum = Get16(b + 54);
    f.DataCrc = Get16(b + 56);
    f.DataSum = Get16(b + 58);
    f.OptionSumInv = Get16(b + 60);
    f.OptionSum = Get16(b + 62);
    f.ChipVariant = b[64];
    f.ProtectByte = b[65];
    f.RunTime = Get16(b + 66);
    f.SerialOn = b[68];
    f.SerialWidth = b[69];
    f.SerialStep = Get16(b + 70);
    f.SerialAddress = Get32(b + 72);
    f.SerialStart1 = Get32(b + 76);
    f.LimitOn = b[84];
    f.ProductionLimit = Get32(b + 86);
    // The 128 option bytes are copied verbatim from offset 112, filling OptionBytes exactly.
    std::copy_n(b + kProjectBlockOptionOffset, kProjectBlockOptionBytes, f.OptionBytes.begin());
    // Each text field is passed as a fixed-size subspan: 16 bytes at 240 and 48 bytes at 256.
    f.ChipName = FieldText(block.subspan(240, 16));
    f.ProductText = FieldText(block.subspan(256, 48));
    return f;
}

}  // namespace image
