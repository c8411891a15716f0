/*
 * Hooks onStartupDone so that a single-shot timer grabs the production window, when asked for and
 * present, or else the main window, and saves it as PNG. It then closes the window. exitCode is
 * captured by reference and must outlive the event loop.
 */
#include "gui/Screenshot.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <iostream>

#include "gui/MainWindow.h"
#include "gui/ProductionWindow.h"

namespace gui {

void ScheduleScreenshot(MainWindow& window, const QString& file, int delayMs, int& exitCode, bool production) {
    QPointer<MainWindow> target(&window);
    window.onStartupDone = [target, file, delayMs, &exitCode, production] {
        QTimer::singleShot(delayMs, target, [target, file, &exitCode, production] {
            // The window may be gone by then; tying the timer to target as context also drops the
            // timer with the window.
            if (!target) return;
            const QPixmap picture = production && target->productionWindow() ? target->productionWindow()->grabWindow()
                                                                             : target->grabWindow();
            if (!picture.save(file, "PNG")) {
                std::cerr << "cannot write the screenshot " << file.toStdString() << std::endl;
                exitCode = 1;
            }
            target->close();
        });
    };
}

}  // namespace gui
