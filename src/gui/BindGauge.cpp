// Binding of the channels' progress bars. A running channel moves its gauge
// with every block a unit answers (hundreds of times a second on four
// channels), and QProgressBar repaints at once, outside the event loop's
// batching, on every change it can show. The bar therefore follows the
// model at most once per kGaugeRefreshMs; visibility and the enabled state
// follow at once.
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

#include "gui/Binder.h"
#include "gui/Observe.h"

namespace gui {

namespace {

// Smooth enough for a progress bar, a small fraction of what four busy
// channels send.
constexpr int kGaugeRefreshMs = 100;

void showProgress(QProgressBar* w, const kit::Gauge& m) {
    const int maximum = std::max(1, m.maxValue());
    const int value = std::clamp(m.progress(), 0, maximum);
    const QColor colour = qcolour(m.foreColour());
    const bool recolour = w->palette().color(QPalette::Active, QPalette::Highlight) != colour ||
                          w->palette().color(QPalette::Inactive, QPalette::Highlight) != colour;
    if (w->maximum() == maximum && w->minimum() == 0 && w->value() == value && !recolour) return;
    // Changed with updates off, so the bar is painted with the window's next
    // paint, together with whatever else changed in that turn of the event
    // loop, instead of at once on its own.
    w->setUpdatesEnabled(false);
    if (w->maximum() != maximum || w->minimum() != 0) w->setRange(0, maximum);
    w->setValue(value);
    if (recolour) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Active, QPalette::Highlight, colour);
        palette.setColor(QPalette::Inactive, QPalette::Highlight, colour);
        w->setPalette(palette);
    }
    w->setUpdatesEnabled(true);
}

}  // namespace

void Binder::bind(QProgressBar* w, kit::Gauge& m) {
    auto* refresh = new QTimer(w);
    refresh->setSingleShot(true);
    refresh->setInterval(kGaugeRefreshMs);
    QObject::connect(refresh, &QTimer::timeout, w, [w, &m] { showProgress(w, m); });
    showProgress(w, m);
    observe(w, m, [w, &m, refresh] {
        showCommon(w, m);
        if (!refresh->isActive()) refresh->start();
    });
    pending_.push_back([alive = QPointer<QProgressBar>(w), refresh, &m] {
        if (!alive || !refresh->isActive()) return;
        refresh->stop();
        showProgress(alive, m);
    });
}

}  // namespace gui
