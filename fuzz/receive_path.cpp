// The receive path of the four channels: arbitrary bytes split into
// arbitrary deliveries, reassembled, decoded and dispatched to the
// identification (offline channel) or to the handler of the channel's
// operation state (online channel), with hang-ups and 10 ms ticks between.
//
// Input: four set-up bytes, one per channel (bit 7: online, bits 0..4: the
// operation state from the table below, bit 5: busy, bit 6: automatic
// sequence), two bytes of transfer position, then commands:
//   00cc llll  deliver the next l + 1 bytes to channel c
//   01cc ....  deliver the next n bytes to channel c, n from the next byte
//   10.. tttt  t + 1 timer ticks
//   11cc ....  hang-up of channel c's port, then the port opens again
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ProjectFixture.h"
#include "protocol/OperationState.h"

namespace {

using testing_support::FormWithPorts;

// Every state the engine knows, and a few it does not.
constexpr uint8_t kStates[] = {protocol::StateDownload,
                               protocol::StateErase,
                               protocol::StateBlankCheck,
                               protocol::StateProgram,
                               protocol::StateVerify,
                               protocol::StateReadFlash,
                               protocol::StateWriteOption,
                               protocol::StateReadOption,
                               protocol::StateReadChipId,
                               protocol::StateWriteOtp,
                               protocol::StateReadOtp,
                               protocol::StateRamCode,
                               protocol::StateReadAddress,
                               protocol::StateEnded,
                               protocol::StateFirmwareUpgrade,
                               protocol::StateIdle,
                               1,
                               2,
                               4,
                               6,
                               8,
                               10,
                               99,
                               255};

FormWithPorts& Form() {
    static FormWithPorts* form = [] {
        auto* f = new FormWithPorts;
        testing_support::ChooseChipWithImage(*f, "HC32F460PCTB", 4);
        return f;
    }();
    return *form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FormWithPorts& f = Form();
    if (size < 6) return 0;
    for (int n = 1; n <= 4; ++n) {
        protocol::Channel& ch = f.Channel(n);
        const uint8_t setup = data[n - 1];
        ch.ClearState();
        ch.ChannelOnline = (setup & 0x80) != 0;
        ch.Op.ChannelState = kStates[(setup & 0x1F) % sizeof kStates];
        ch.Op.ChannelBusy = (setup & 0x20) != 0;
        ch.Op.AutoSequence = (setup & 0x40) != 0;
        ch.Op.TimeoutTicks = 1000;
        ch.Op.BlockCounter = data[4];
        ch.Op.BlockTotal = static_cast<uint16_t>(data[4] + data[5]);
        ch.Op.DownloadPhase = data[5] & 1;
        if (!f.Port(n).IsOpen()) f.Port(n).OpenPort();
    }
    size_t at = 6;
    while (at < size) {
        const uint8_t command = data[at++];
        const int channel = ((command >> 4) & 3) + 1;
        switch (command >> 6) {
            case 0:
            case 1: {
                size_t n = (command >> 6) == 0 ? (command & 0x0F) + 1u : (at < size ? data[at++] + 1u : 0u);
                if (n > size - at) n = size - at;
                f.Port(channel).Deliver(std::vector<uint8_t>(data + at, data + at + n));
                at += n;
                break;
            }
            case 2:
                for (int t = 0; t <= (command & 0x0F); ++t) f.form->Timer1Timer();
                break;
            case 3:
                f.Port(channel).Hangup();
                if (!f.Port(channel).IsOpen()) f.Port(channel).OpenPort();
                break;
        }
    }
    // Only what this input did is of interest: keep the process small.
    for (int n = 1; n <= 4; ++n) f.Port(n).sent.clear();
    f.form->Controls.Log.InfoMemo.clear();
    f.ui.shown.clear();
    f.events.drain();
    return 0;
}
