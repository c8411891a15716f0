#pragma once
// The three RAM-code loaders the download command sends to a unit before
// the configuration, chosen by the family prefix of the chip name. The
// front-end treats them as opaque bytes; they are compiled in from
// ramcode/A.bin, B.bin and C.bin, which hold placeholders until the maker's
// loaders are supplied (replace a file with one of the same size).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace chips {

enum class RamCode { A, B, C };

inline constexpr size_t kRamCodeSizeA = 1970;
inline constexpr size_t kRamCodeSizeB = 3138;
inline constexpr size_t kRamCodeSizeC = 2034;

// Defined by the source generated from the .bin files; a file of another
// size fails the build here instead of sending a cut loader.
extern const std::array<uint8_t, kRamCodeSizeA> kRamCodeImageA;
extern const std::array<uint8_t, kRamCodeSizeB> kRamCodeImageB;
extern const std::array<uint8_t, kRamCodeSizeC> kRamCodeImageC;

struct RamCodeImage {
    RamCode which;
    std::span<const uint8_t> bytes;  // its size is the length sent
};

// A: "HC32F00" and "HC32L10" names; B: "HC32L15" and "HC32F14"; C: the rest.
RamCodeImage SelectRamCode(std::string_view chipName);

// "A", "B" or "C".
std::string_view RamCodeLetter(RamCode which);

}  // namespace chips
