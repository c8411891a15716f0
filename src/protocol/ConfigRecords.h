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
#include <optional>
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

// The units' own numbering ("添加序列号功能") after a download: the four
// units interleave, so that no two give one number. The unit of channel k
// (1..4) starts at first + (k - 1) x step and steps by 4 x step; its chips
// numbered n = 0, 1, ... get first + (k - 1 + 4n) x step.
struct UnitNumbering {
    uint32_t Start = 0;
    uint16_t Step = 0;
};
// The largest step the interleaving keeps within the block's 16-bit field.
inline constexpr uint16_t kMaxUnitSerialStep = 0xFFFF / 4;
// Nothing when 4 x step does not fit the field (step above kMaxUnitSerialStep).
std::optional<UnitNumbering> UnitSerialNumbering(uint32_t first, uint16_t step, int channel);

// The block a download sends to the channel's unit: BuildConfigBlock with
// the units' own numbering from source.Config.SerialFirst and SerialStep
// (a step that does not interleave is sent as it is; the command refuses
// it before anything is sent).
void BuildDownloadBlock(const RecordSource& source, int channel, const RandomByteSource& random,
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
