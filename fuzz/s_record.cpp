// S-record reader on arbitrary text: must refuse or load, never touch memory
// outside the target buffer.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/SRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> buffer(64 * 1024);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    image::ReadSRecord(text, "fuzz.s19", image::LoadTarget{buffer, 0});
    image::ReadSRecord(text, "fuzz.s19", image::LoadTarget{buffer, 0x08000000});
    return 0;
}
