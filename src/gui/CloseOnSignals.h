#pragma once
// Interrupting or terminating the program (SIGINT, SIGTERM, SIGHUP) closes
// the main window without asking: the operations in flight are aborted and
// recorded with the signal's name (a firmware upgrade is waited for), the
// form writes its log, the ports close and the demo's simulated units
// remove their links. Further signals change nothing: an upgrade is never
// cut (SIGKILL remains).
namespace gui {

class MainWindow;

void CloseOnSignals(MainWindow& window);

}  // namespace gui
