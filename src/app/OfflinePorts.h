#pragma once
// A port source for forms that work on files only (the command line's image
// commands): the channels get their programmer ports, and the port scan
// finds nothing, so no port is ever opened.
#include "app/PortSource.h"

namespace app {

PortSource OfflinePorts(kit::EventQueue& events);

}  // namespace app
