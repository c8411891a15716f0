#pragma once
// Interrupting or terminating the program (SIGINT, SIGTERM, SIGHUP) closes
// the main window as the operator would: the form writes its log, the ports
// close and the demo's simulated units remove their links. A second signal
// ends the program at once.
class QWidget;

namespace gui {

void CloseOnSignals(QWidget& window);

}  // namespace gui
