#include "gui/CloseOnSignals.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "kit/TerminationSignals.h"

namespace gui {

void CloseOnSignals(QWidget& window) {
    std::shared_ptr<kit::TerminationSignals> watcher;
    try {
        watcher = std::make_shared<kit::TerminationSignals>(kit::TerminationSignals::Second::EndsAtOnce);
    } catch (const std::exception&) {
        return;  // already watched, or no pipe: watcher keep their default action
    }
    // The watcher lives as long as the connection that drains it.
    auto drain = [watcher, &window] {
        if (watcher->Drain()) window.close();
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
