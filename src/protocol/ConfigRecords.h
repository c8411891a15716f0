#pragma once
// The two wire records built from the configuration state: the chip
// parameter header most command packets carry, and the per-channel
// programming configuration block of the download and the project file.
// Pure functions of the state, the two texts, the channel's serial-number
// start value and a source of random filler bytes; the records' layout is
// records/ChipHeader.h's and records/ConfigBlock.h's.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "image/ImageBuffers.h"
#include "protocol/ConfigState.h"
#include "records/ConfigBlock.h"

namespace protocol {

using records::kChipHeaderSize;
using records::kConfigBlockSize;

// Uniform random bytes 0..254 for the records' filler.
using RandomByteSource = std::function<uint8_t()>;
// A fresh, independently seeded source.
RandomByteSource MakeRandomByteSource();

// The texts the block carries, as the window shows them (UTF-8); they are
// stored in GBK, cut to their field, and "?" when empty.
struct RecordTexts {
    std::string ChipName;     // MCUNameEdit
    std::string ProductText;  // ProductEdit: the loaded object file's name
};

// Everything the records are built from but the channel.
struct RecordSource {
    const ConfigState& Config;
    const image::ImageState& Image;
    const image::ImageBuffers& Buffers;  // the option bytes
    RecordTexts Texts;
};

// The records' fields as the state gives them, the random filler left 0.
records::ChipParameters ChipParametersOf(const RecordSource& source);
records::ConfigBlock ConfigBlockOf(const RecordSource& source, uint32_t serialStart);

// Draw the filler afresh and encode.
void WriteChipHeader(const RecordSource& source, const RandomByteSource& random,
                     std::span<uint8_t, kChipHeaderSize> header);

// serialStart: the start value of the channel the block is for.
void BuildConfigBlock(const RecordSource& source, uint32_t serialStart, const RandomByteSource& random,
                      std::span<uint8_t, kConfigBlockSize> block);

// The checksum that names a download's configuration by its settings: the
// block as BuildConfigBlock makes it with serial start 0 and every filler
// byte 0 (the header's three random bytes included), then CRC-16/CCITT-FALSE
// over bytes 0..kRandomFill-1. The random filler, the per-channel serial
// start and the two check words are left out, so the same chip, image and
// settings always give the same value on every channel.
uint16_t JobConfigChecksum(const RecordSource& source);

struct OptionSums {
    uint16_t Sum = 0;
    uint16_t Inverse = 0;  // ones' complement of Sum
};
// The sum of option byte 0 and the odd option bytes 1..15.
OptionSums ComputeOptionSum(const image::ImageBuffers& buffers);

}  // namespace protocol
