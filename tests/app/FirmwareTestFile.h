#pragma once
// Firmware files for the window's tests, written where the program looks.
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/FirmwareWriter.h"
#include "sim/SampleFirmware.h"

namespace testing_support {

inline std::vector<uint8_t> FirmwareFileBytes(const std::string& version, uint16_t end = 0x2800) {
    return firmware::BuildFirmwareFile(sim::MakeSampleFirmware(version, end));
}

// Writes the bytes as "RombexZOZ.RFW" into the folder (trailing separator).
inline void PutFirmwareFile(const std::string& folder, const std::vector<uint8_t>& bytes) {
    const std::string error = firmware::SaveFirmwareFile(folder + "RombexZOZ.RFW", bytes);
    if (!error.empty()) throw std::runtime_error(error);
}

}  // namespace testing_support
