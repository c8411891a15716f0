/*
 * Builds a RecordFixture with set values in the config, image, option buffer, texts and
 * per-channel serial starts. Also builds a filler-byte source that counts upward. Only the fields
 * assigned here leave their defaults.
 */
#include "support/RecordFixture.h"

namespace testing_support {

RecordFixture EveryFieldDistinct() {
    RecordFixture f;
    protocol::ConfigState& c = f.Config;
    c.BslBaudIndex = 2;
    c.ChipCode = 0x42;
    c.TypeIndex = 0x85;
    c.AutoDetect = 0x0F;
    c.SpareWordA = 0xFFFF;
    c.SpareWordB = 0x1234;
    c.LinkFlags = 0x7E;
    c.ChipFlags = 0x99;
    c.OutputFlags = 0xB6;
    c.ChipMarker = 0x42;
    c.BlankFlags = 0x01;
    c.MemClassFlags = 0xA0;
    c.PowerOnDelay = 200;
    c.PowerOffDelay = 1;
    c.ChipInDelay = 0x0110;
    c.ChipOutDelay = 0x0242;
    c.OptionSumInv = 0xF708;
    // OptionSum and OptionSumInv are bitwise complements: 0x08F7 ^ 0xFFFF = 0xF708.
    c.OptionSum = 0x08F7;
    c.ChipVariant = 4;
    c.ProtectByte = 0x83;
    c.RunTime = 0x00C8;
    c.SerialOn = 0x0F;
    c.SerialWidth = 4;
    c.SerialStep = 0x0102;
    c.SerialAddress = 0x08001FF0;
    c.LimitOn = 0x0F;
    c.ProductionLimit = 999999999;
    f.SerialStart = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    image::ImageState& im = f.Image;
    im.FlashSizeKB = 3072;
    im.DataSize = 0x0210;
    im.DataStart = 0x08A5C3E1;
    im.FlashStart = 0x08000000;
    im.FlashCrc = 0x29B1;
    im.FlashSum = 0xBEEF;
    im.DataCrc = 0x1357;
    im.DataSum = 0x2468;
    // Each value is cast to uint8_t, so 3 i + 1 wraps past 255. For example, i = 0 gives 1, i = 1
    // gives 4, and i = 85 gives 256, which becomes 0.
    for (size_t i = 0; i < f.Buffers.Option.size(); ++i) f.Buffers.Option[i] = static_cast<uint8_t>(3 * i + 1);
    f.Texts = {"HC32F460KETA", "芯片.hex"};
    return f;
}

protocol::RandomByteSource CountingBytes(uint8_t first) {
    // The counter is captured by value in a mutable lambda. Each call returns the current value
    // and then increments it, so the source yields first, first + 1, and so on, wrapping from 255
    // to 0.
    return [next = first]() mutable { return next++; };
}

}  // namespace testing_support
