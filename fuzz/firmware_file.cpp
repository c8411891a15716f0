// Firmware-file reader on arbitrary bytes: must refuse or accept, never read
// beyond the bytes given.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "firmware/FirmwareFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that AddressSanitizer sees a read past its end.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    std::copy(data, data + size, bytes.get());
    auto file = std::make_unique<firmware::FirmwareFile>(firmware::LoadFirmwareFile(bytes.get(), size));
    if (file->Valid) (void)file->VersionText();
    return 0;
}
