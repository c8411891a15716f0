// Windows has no pseudo-terminals: the demo's units are wired to the form's
// ports in process.
#include "demo/DemoUnits.h"

namespace demo {

DemoTransport DefaultDemoTransport() { return DemoTransport::InProcess; }

}  // namespace demo
