#include "gui/CloseOnSignals.h"

#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "gui/MainWindow.h"
#include "kit/TerminationSignals.h"

namespace gui {

void CloseOnSignals(MainWindow& window) {
    std::shared_ptr<kit::TerminationSignals> watcher;
    try {
        watcher = std::make_shared<kit::TerminationSignals>(kit::TerminationSignals::Second::Queued);
    } catch (const std::exception&) {
        return;  // already watched, or no pipe: watcher keep their default action
    }
    // The watcher lives as long as the connection that drains it.
    auto drain = [watcher, &window] {
        if (const auto caught = watcher->Drain()) window.closeWithoutAsking(caught.name);
    };
    if (watcher->fd() < 0) {  // nothing to watch (Windows): look now and then
        auto* timer = new QTimer(&window);
        QObject::connect(timer, &QTimer::timeout, &window, drain);
        timer->start(200);
        return;
    }
    auto* notifier = new QSocketNotifier(watcher->fd(), QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, drain);
}

}  // namespace gui
