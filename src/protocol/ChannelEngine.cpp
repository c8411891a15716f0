#include "protocol/ChannelEngine.h"

namespace protocol {

// Not yet: decoding and checking the reply, then the handler of the
// channel's state (download, blank check, erase, program, verify, option
// bytes, RAM code) or the report handler.
void DispatchReply(Channel& /*channel*/, EngineContext& /*context*/) {}

// Not yet: the gauge creep of the steps without block progress and the
// count-down of TimeoutTicks that ends a silent operation.
void SuperviseChannel(Channel& /*channel*/, EngineContext& /*context*/) {}

}  // namespace protocol
