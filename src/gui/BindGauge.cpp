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

// Smooth to the eye, a small fraction of what four busy channels send.
constexpr int kGaugeRefreshMs = 50;

void showProgress(QProgressBar* w, const kit::Gauge& m) {
    const int maximum = std::max(1, m.maxValue());
    if (w->maximum() != maximum || w->minimum() != 0) w->setRange(0, maximum);
    w->setValue(std::clamp(m.progress(), 0, maximum));
    const QColor colour = qcolour(m.foreColour());
    if (w->palette().color(QPalette::Active, QPalette::Highlight) != colour ||
        w->palette().color(QPalette::Inactive, QPalette::Highlight) != colour) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Active, QPalette::Highlight, colour);
        palette.setColor(QPalette::Inactive, QPalette::Highlight, colour);
        w->setPalette(palette);
    }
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
