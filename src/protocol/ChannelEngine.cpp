#include "protocol/ChannelEngine.h"

namespace protocol {

// Not yet: decode and check the reply, then run the handler of the channel's operation state.
void DispatchReply(Channel& /*channel*/, EngineContext& /*context*/) {}

// Not yet: creep the gauge and count TimeoutTicks down, ending a silent operation.
void SuperviseChannel(Channel& /*channel*/, EngineContext& /*context*/) {}

}  // namespace protocol
