#pragma once
// The firmware image the simulator writes with make-firmware, and how a unit
// finds its identity in an image it received: the image's data bytes (three
// of every four; the fourth has no storage in the unit) begin with the
// zero-terminated identity text "Rombex200ZOZ <version>".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "firmware/FirmwareWriter.h"

namespace sim {

constexpr char kModelName[] = "Rombex200ZOZ";
constexpr uint16_t kDefaultFirmwareEnd = 0x4800;
constexpr uint16_t kMaxFirmwareEnd = 0x9400;  // the largest image whose file fits 65,536 bytes

// Parts of a valid firmware file for the version, covering unit addresses
// 0x2000 up to end (whole 1024-unit blocks, at least one). Throws
// std::invalid_argument for a version or end the file cannot hold.
firmware::FirmwareFileParts MakeSampleFirmware(const std::string& version, uint16_t end);

// The version in an image's identity text, when the image carries one.
std::optional<std::string> FirmwareVersionInImage(const uint8_t* image, size_t size);

}  // namespace sim
