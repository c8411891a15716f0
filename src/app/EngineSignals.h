#pragma once
// The engine's events as the window fans them out (MainForm implements
// protocol::EngineEvents once): every listener besides the window's own
// controls connects here — the command line, the demo operator, the chip
// records, the read-back. connect() returns a scoped kit::Connection.
#include <cstdint>
#include <string>

#include "kit/Signal.h"
#include "protocol/Channel.h"
#include "protocol/EngineEvents.h"

namespace app {

struct EngineSignals {
    // The channel's Progress changed (position, maximum, failed).
    kit::Signal<const protocol::Channel&> Progress;
    // A line the engine logged, without the time.
    kit::Signal<const std::string&> LogLine;
    // A busy channel's operation ended; raised once per operation.
    kit::Signal<const protocol::Channel&, const protocol::OperationEnd&> Ended;
    // A unit's own production report, already counted.
    kit::Signal<const protocol::Channel&, const protocol::ReportFrame&> Reported;
    // The automatic sequence finished a chip: the online counter's new value.
    kit::Signal<const protocol::Channel&, uint32_t> Counted;
    // The ports' events rather than the engine's:
    // an online unit has gone (its hang-up, or its port gone): OFFLINE now.
    kit::Signal<const protocol::Channel&> UnitLeft;
    // A unit answered the identification: online.
    kit::Signal<const protocol::Channel&> UnitOnline;
};

}  // namespace app
