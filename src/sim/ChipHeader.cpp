/*
 * Decodes the 64-byte chip header at fixed offsets: single bytes directly, and 16- and 32-bit
 * fields little-endian through ReadLe16 and ReadLe32.
 */
#include "sim/ChipHeader.h"

namespace sim {

// Little-endian: the bytes 34 12 give 0x1234.
uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

ChipHeader ParseChipHeader(const uint8_t* h) {
    ChipHeader c;
    c.BslBaudIndex = h[2];
    c.DeviceTag = h[3];
    c.ChipCode = h[4];
    c.TypeIndex = h[5];
    c.AutoDetect = h[7];
    c.FlashBytes = ReadLe32(h + 16);
    c.FlashSizeKB = ReadLe16(h + 20);
    c.SpareWordA = ReadLe16(h + 22);
    c.SpareWordB = ReadLe16(h + 24);
    c.DataSize = ReadLe16(h + 26);
    c.DataStartLow = ReadLe16(h + 30);
    c.LinkFlags = h[32];
    c.ChipFlags = h[33];
    c.OutputFlags = h[34];
    c.ChipMarker = h[35];
    c.BlankFlags = h[36];
    c.MemClassFlags = h[37];
    c.FlashStart = ReadLe32(h + 38);
    c.PowerOnDelay = h[42];
    c.PowerOffDelay = h[43];
    c.ChipInDelay = ReadLe16(h + 44);
    c.ChipOutDelay = ReadLe16(h + 46);
    c.FlashCrc = ReadLe16(h + 48);
    c.FlashSum = ReadLe16(h + 50);
    c.DataCrc = ReadLe16(h + 52);
    c.DataSum = ReadLe16(h + 54);
    c.OptionSumInv = ReadLe16(h + 56);
    c.OptionSum = ReadLe16(h + 58);
    c.ChipVariant = h[60];
    c.ProtectByte = h[61];
    c.RunTime = ReadLe16(h + 62);
    // Bytes 48..53 are read a second time, as the read-at-address range, so FlashCrc, FlashSum and
    // DataCrc share their bytes with ReadAddress and ReadLength.
    c.ReadAddress = ReadLe32(h + 48);
    c.ReadLength = ReadLe16(h + 52);
    return c;
}

}  // namespace sim
