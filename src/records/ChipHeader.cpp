/*
 * Packs ChipParameters into the 64-byte header and unpacks it. Every field has its own offset and
 * no two overlap, and Decode reads each field from where Encode writes it, so decoding an encoded
 * header returns equal parameters. The reverse restores the original header only when its unnamed
 * bytes are 0 and byte 29 is 1.
 */
#include "records/ChipHeader.h"

#include <algorithm>

#include "records/LittleEndian.h"

namespace records {

void EncodeChipHeader(const ChipParameters& c, std::span<uint8_t, kChipHeaderSize> header) {
    namespace at = chip_header;
    // The fixed extent guarantees 64 bytes at compile time; the dynamic span is what Put16 and
    // Put32 take.
    std::span<uint8_t> h = header;
    // Zeroing first leaves every byte that no field names at 0: bytes 0, 1, 8, 9, 12..15 and 28.
    std::fill(h.begin(), h.end(), 0);
    h[at::kBslBaudIndex] = c.BslBaudIndex;
    h[at::kDeviceTag] = c.DeviceTag;
    h[at::kChipCode] = c.ChipCode;
    h[at::kTypeIndex] = c.TypeIndex;
    // Filler's three bytes go to offsets 6, 10 and 11, which are not adjacent, with AutoDetect
    // between them at 7.
    h[at::kRandomByte] = c.Filler[0];
    h[at::kAutoDetect] = c.AutoDetect;
    h[at::kRandomPair] = c.Filler[1];
    h[at::kRandomPair + 1] = c.Filler[2];
    // A FlashBytes of 0x00010000 lands as 00 00 01 00 at offsets 16..19.
    Put32(h, at::kFlashBytes, c.FlashBytes);
    Put16(h, at::kFlashSizeKB, c.FlashSizeKB);
    Put16(h, at::kSpareWordA, c.SpareWordA);
    Put16(h, at::kSpareWordB, c.SpareWordB);
    Put16(h, at::kDataSize, c.DataSize);
    // Byte 29 has no field; every encode writes it as 1.
    h[at::kOne] = 1;
    Put16(h, at::kDataStartLow, c.DataStartLow);
    h[at::kLinkFlags] = c.LinkFlags;
    h[at::kChipFlags] = c.ChipFlags;
    h[at::kOutputFlags] = c.OutputFlags;
    h[at::kChipMarker] = c.ChipMarker;
    h[at::kBlankFlags] = c.BlankFlags;
    h[at::kMemClassFlags] = c.MemClassFlags;
    Put32(h, at::kFlashStart, c.FlashStart);
    h[at::kPowerOnDelay] = c.PowerOnDelay;
    h[at::kPowerOffDelay] = c.PowerOffDelay;
    Put16(h, at::kChipInDelay, c.ChipInDelay);
    Put16(h, at::kChipOutDelay, c.ChipOutDelay);
    Put16(h, at::kFlashCrc, c.FlashCrc);
    Put16(h, at::kFlashSum, c.FlashSum);
    Put16(h, at::kDataCrc, c.DataCrc);
    Put16(h, at::kDataSum, c.DataSum);
    Put16(h, at::kOptionSumInv, c.OptionSumInv);
    Put16(h, at::kOptionSum, c.OptionSum);
    h[at::kChipVariant] = c.ChipVariant;
    h[at::kProtectByte] = c.ProtectByte;
    // RunTime takes the last two bytes, 62 and 63, so every write stays inside the 64.
    Put16(h, at::kRunTime, c.RunTime);
}

ChipParameters DecodeChipHeader(std::span<const uint8_t, kChipHeaderSize> header) {
    namespace at = chip_header;
    std::span<const uint8_t> h = header;
    ChipParameters c;
    c.BslBaudIndex = h[at::kBslBaudIndex];
    c.DeviceTag = h[at::kDeviceTag];
    c.ChipCode = h[at::kChipCode];
    c.TypeIndex = h[at::kTypeIndex];
    // Filler is rebuilt from offsets 6, 10 and 11 in that order, matching Encode.
    c.Filler = {h[at::kRandomByte], h[at::kRandomPair], h[at::kRandomPair + 1]};
    c.AutoDetect = h[at::kAutoDetect];
    c.FlashBytes = Get32(h, at::kFlashBytes);
    c.FlashSizeKB = Get16(h, at::kFlashSizeKB);
    c.SpareWordA = Get16(h, at::kSpareWordA);
    c.SpareWordB = Get16(h, at::kSpareWordB);
    c.DataSize = Get16(h, at::kDataSize);
    c.DataStartLow = Get16(h, at::kDataStartLow);
    c.LinkFlags = h[at::kLinkFlags];
    c.ChipFlags = h[at::kChipFlags];
    c.OutputFlags = h[at::kOutputFlags];
    c.ChipMarker = h[at::kChipMarker];
    c.BlankFlags = h[at::kBlankFlags];
    c.MemClassFlags = h[at::kMemClassFlags];
    c.FlashStart = Get32(h, at::kFlashStart);
    c.PowerOnDelay = h[at::kPowerOnDelay];
    c.PowerOffDelay = h[at::kPowerOffDelay];
    c.ChipInDelay = Get16(h, at::kChipInDelay);
    c.ChipOutDelay = Get16(h, at::kChipOutDelay);
    c.FlashCrc = Get16(h, at::kFlashCrc);
    c.FlashSum = Get16(h, at::kFlashSum);
    c.DataCrc = Get16(h, at::kDataCrc);
    c.DataSum = Get16(h, at::kDataSum);
    c.OptionSumInv = Get16(h, at::kOptionSumInv);
    c.OptionSum = Get16(h, at::kOptionSum);
    c.ChipVariant = h[at::kChipVariant];
    c.ProtectByte = h[at::kProtectByte];
    c.RunTime = Get16(h, at::kRunTime);
    return c;
}

}  // namespace records
