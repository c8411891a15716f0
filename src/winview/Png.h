#pragma once
// Writes a picture as a PNG file through the Windows Imaging Component.
#include <cstdint>
#include <string>
#include <vector>

namespace winview {

// pixels: top-down 32-bit BGRA rows, width * 4 bytes each. False (with the
// reason in error) when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<uint8_t>& pixels, int width, int height, std::string& error);

}  // namespace winview
