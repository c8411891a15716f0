#pragma once
// Screenshot mode: once start-up is done and the delay has passed, the main
// window (or the production window) is saved as a PNG and closed the normal way (so closing writes its
// log file), which ends the program.
#include <QString>

namespace gui {

class MainWindow;

// exitCode becomes 1 when the picture could not be written. production: the
// production window is taken instead of the main window.
void ScheduleScreenshot(MainWindow& window, const QString& file, int delayMs, int& exitCode, bool production = false);

}  // namespace gui
