#pragma once
// The state all four channels share, owned once by the main form: the
// configuration state, the image buffers with their address state and
// checksums, and the production counters.
#include <cstdint>

#include "image/ImageBuffers.h"
#include "protocol/ConfigState.h"

namespace protocol {

struct SharedState {
    ConfigState Config;
    image::ImageBuffers Buffers;
    image::ImageState Image;
    bool FirmwarePresent = false;  // a valid firmware file was read at start-up
    uint32_t OnlineCounter = 0;    // chips finished by automatic sequences since start
};

}  // namespace protocol
