#pragma once
// What the wire records are built from, with every field holding a value
// of its own, so that a field written at the wrong offset or taken from the
// wrong source shows.
#include <array>
#include <cstdint>

#include "protocol/ConfigRecords.h"

namespace testing_support {

struct RecordFixture {
    protocol::ConfigState Config;
    image::ImageState Image;
    image::ImageBuffers Buffers;
    protocol::RecordTexts Texts;
    std::array<uint32_t, 4> SerialStart{};  // channels 1..4

    protocol::RecordSource Source() const { return {Config, Image, Buffers, Texts}; }
};

// Every field distinct: option byte i is 3 i + 1, the chip name
// "HC32F460KETA", the product text "芯片.hex".
RecordFixture EveryFieldDistinct();

// Filler bytes first, first + 1, ... in the order they are drawn.
protocol::RandomByteSource CountingBytes(uint8_t first);

}  // namespace testing_support
