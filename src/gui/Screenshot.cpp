#include "gui/Screenshot.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <iostream>

#include "gui/MainWindow.h"

namespace gui {

void ScheduleScreenshot(MainWindow& window, const QString& file, int delayMs, int& exitCode) {
    QPointer<MainWindow> target(&window);
    window.onStartupDone = [target, file, delayMs, &exitCode] {
        QTimer::singleShot(delayMs, target, [target, file, &exitCode] {
            if (!target) return;
            if (!target->grabWindow().save(file, "PNG")) {
                std::cerr << "cannot write the screenshot " << file.toStdString() << std::endl;
                exitCode = 1;
            }
            target->close();
        });
    };
}

}  // namespace gui
