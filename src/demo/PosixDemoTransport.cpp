/*
 * Chooses pseudo-terminals as the demo's transport on this platform.
 */
#include "demo/DemoUnits.h"

namespace demo {

DemoTransport DefaultDemoTransport() { return DemoTransport::PseudoTerminals; }

}  // namespace demo
