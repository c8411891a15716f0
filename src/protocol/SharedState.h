#pragma once
// The state all four channels share, owned once by the main form: the
// configuration state, the image buffers with their address state and
// checksums, and the production counters.
#include <cstdint>
#include <string>

#include "image/ImageBuffers.h"
#include "protocol/ConfigState.h"

namespace protocol {

// The chip-kind byte project files store; opening the chip selection sets it.
inline constexpr uint8_t kChipKindSelection = 4;

struct SharedState {
    // The committed chip name (the selection's edit text as the operator
    // left it); MCUNameEdit shows it.
    std::string ChipName;
    // The image's name: the object file a fresh load read ("app.hex"), the
    // project's product text, or "Chip N read-back"; ProductEdit shows it.
    // The records, project files and the units' jobs take it from here.
    std::string ImageName;
    uint8_t ChipKind = 0;
    uint16_t ReadBackSizeKB = 0;  // Flash size the read-back commands read
    ConfigState Config;
    image::ImageBuffers Buffers;
    image::ImageState Image;
    bool FirmwarePresent = false;  // a valid firmware file was read at start-up
    uint32_t OnlineCounter = 0;    // chips finished by automatic sequences since start
};

}  // namespace protocol
