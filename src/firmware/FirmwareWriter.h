#pragma once
// Builds and writes a firmware file from its plain parts.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/FirmwareFormat.h"

namespace firmware {

struct FirmwareFileParts {
    std::string Version;  // plain text, at most kVersionSize bytes, no zero byte
    uint16_t End = 0;     // FirmwareEnd, unit address
    uint16_t HeaderKey = 0;
    std::array<uint8_t, kKeyAreaSize> KeyArea{};      // key block bytes 0..3239; 3240.. are 0
    std::array<uint8_t, kTextFieldSize> TextField{};  // stored as given
    std::vector<uint8_t> Image;                       // plain image; its size is FirmwareLength
};

// The file's bytes; throws std::invalid_argument when a part does not fit.
std::vector<uint8_t> BuildFirmwareFile(const FirmwareFileParts& parts);

// Writes the bytes through a temporary file beside path, then renames it.
// Returns an empty text on success, else what went wrong.
std::string SaveFirmwareFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace firmware
