// Project-file reader on arbitrary bytes. The file's 32-bit byte sum would
// stop nearly every mutation at the last check, so a refused sum is also
// tried once more with the sum the reader computed written into the file's
// sum field (the four bytes before the 256-byte trailer).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/ProjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const image::ProjectReadResult first = image::DecodeProjectFile(bytes);
    if (first.Result != image::kProjectBadChecksum || size < image::kProjectTrailerSize + 4) return 0;
    std::vector<uint8_t> fixed(data, data + size);
    const size_t at = size - image::kProjectTrailerSize - 4;
    for (int i = 0; i < 4; ++i) fixed[at + i] = static_cast<uint8_t>(first.ComputedSum >> (8 * i));
    image::DecodeProjectFile(fixed);
    return 0;
}
