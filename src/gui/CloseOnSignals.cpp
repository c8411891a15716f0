#include "gui/CloseOnSignals.h"

#include <QSocketNotifier>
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
    auto* notifier = new QSocketNotifier(watcher->fd(), QSocketNotifier::Read, &window);
    // The watcher lives as long as the notifier's connection.
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [watcher, &window] {
        if (watcher->Drain()) window.close();
    });
}

}  // namespace gui
