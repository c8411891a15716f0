/*
 * Draws a fixed-size dialog of production figures: a table since start-up beside a table from
 * today's records file, then two bar charts for today. The constructor sets the form's
 * ChipRecords.Changed callback to refresh(), which copies both figure sets into session_ and
 * today_ and schedules a repaint. paintEvent reads only those copies. The destructor clears the
 * callback so the form stops calling into a destroyed window.
 */
#include "gui/StatisticsWindow.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace gui {

namespace {

// Room for the four operations kept out of the yield under the tables.
constexpr int kWidth = 640, kHeight = 480, kChartHeight = 200;
// The same colours fill the bars and the legend words at the bottom, so each legend word matches
// its bars.
const QColor kGood(0x2e, 0x9e, 0x4a), kFailed(0xd0, 0x36, 0x2c), kHour(0x3a, 0x6e, 0xc8);

// A negative width left-aligns the name in 10 columns, and the numbers are right-aligned in 7 with
// the yield to one decimal. The rows therefore line up under the header in the monospace font the
// constructor sets.
QString Row(const QString& name, const app::YieldFigures& f) {
    return QStringLiteral("%1  %2  %3  %4%")
        .arg(name, -10)
        .arg(f.Good, 7)
        .arg(f.Failed, 7)
        .arg(f.YieldPercent(), 6, 'f', 1);
}

// A table of the figures under a title; returns the y below it.
int DrawTable(QPainter& p, int x, int y, const QString& title, const app::ProductionFigures& f) {
    // The incoming font is kept as plain and set back after each bold line, so the painter's font
    // is unchanged when the function returns.
    QFont bold = p.font();
    bold.setBold(true);
    const QFont plain = p.font();
    const int line = p.fontMetrics().height();
    p.setFont(bold);
    p.drawText(x, y, title);
    y += line;
    p.drawText(x, y, QStringLiteral("%1  %2  %3  %4").arg("", -10).arg("good", 7).arg("failed", 7).arg("yield", 7));
    p.setFont(plain);
    // y moves down before each drawText because drawText's y is the text baseline, not the top.
    for (protocol::ChannelNumber n : protocol::kAllChannels) {
        y += line;
        p.drawText(x, y, Row(QStringLiteral("Channel %1").arg(n.Value()), f.Channels[n.Index()]));
    }
    y += line;
    p.setFont(bold);
    p.drawText(x, y, Row(QStringLiteral("Total"), f.Total));
    p.setFont(plain);
    // Blank checks, verifies, ...: counted, but no chips made.
    for (const auto& [operation, counts] : f.OtherOperations) {
        y += line;
        p.drawText(x, y,
                   QStringLiteral("%1  %2  %3  %4")
                       .arg(QString::fromStdString(operation), -10)
                       .arg(counts.Good, 7)
                       .arg(counts.Failed, 7)
                       .arg(QStringLiteral("-"), 7));
    }
    // Returns one line below the last row, so the caller can place the charts under the table
    // without overlap.
    return y + line;
}

}  // namespace

StatisticsWindow::StatisticsWindow(app::MainForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setWindowTitle(QStringLiteral("Production Statistics"));
    setObjectName(QStringLiteral("StatisticsWindow"));
    setFixedSize(kWidth, kHeight);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(9);
    setFont(mono);
    // The lambda captures this, which is why the destructor must reset the callback.
    form_.ChipRecords.Changed = [this] { refresh(); };
    refresh();
}

StatisticsWindow::~StatisticsWindow() { form_.ChipRecords.Changed = nullptr; }

void StatisticsWindow::refresh() {
    session_ = form_.ChipRecords.Session();
    // today_ is rebuilt from the records folder for the clock's current local time on every
    // refresh, not updated incrementally.
    today_ = app::DayFigures(form_.ChipRecords.Folder(), form_.Clock().IsoLocalTimeText());
    update();
}

void StatisticsWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().windowText().color());
    const int line = p.fontMetrics().height();
    int y = 10 + line;
    const int left = DrawTable(p, 12, y, QStringLiteral("Since start-up"), session_);
    // Both tables start at the same y, and the charts start below whichever table ends lower.
    y = std::max(left, DrawTable(p, 330, y, QStringLiteral("Today (records file)"), today_));

    // Today's good and failed chips per channel, one stacked bar each.
    y += line + 10;
    const QRect bars(20, y, 280, kChartHeight);
    p.drawText(bars.left(), bars.top() - 4, QStringLiteral("Chips per channel, today"));
    // Starting at 1 keeps the divisions below from dividing by zero on a day with no chips. The
    // channel with the most chips fills the chart height: with most 50 and Good 30, the good bar
    // is 200*30/50 = 120 px.
    uint32_t most = 1;
    for (const auto& c : today_.Channels) most = std::max(most, c.Chips());
    const int slot = bars.width() / protocol::kChannelCount;
    for (protocol::ChannelNumber n : protocol::kAllChannels) {
        const app::YieldFigures& c = today_.Channels[n.Index()];
        const int x = bars.left() + n.Index() * slot + slot / 4;
        // The product is taken in 64 bits so that height times count cannot overflow int before
        // the division.
        const int good = static_cast<int>(int64_t{bars.height()} * c.Good / most);
        const int failed = static_cast<int>(int64_t{bars.height()} * c.Failed / most);
        p.fillRect(x, bars.bottom() - good, slot / 2, good, kGood);
        // The failed segment is stacked directly on top of the good segment.
        p.fillRect(x, bars.bottom() - good - failed, slot / 2, failed, kFailed);
        p.drawText(QRect(bars.left() + n.Index() * slot, bars.bottom() + 2, slot, line), Qt::AlignCenter,
                   QStringLiteral("%1: %2%").arg(n.Value()).arg(c.YieldPercent(), 0, 'f', 1));
    }
    p.drawLine(bars.bottomLeft(), bars.bottomRight());

    // Today's chips per hour.
    const QRect hours(340, y, 280, kChartHeight);
    p.drawText(hours.left(), hours.top() - 4, QStringLiteral("Chips per hour, today"));
    uint32_t peak = 1;
    for (uint32_t h : today_.ChipsPerHour) peak = std::max(peak, h);
    // 280/24 = 11 px per hour; each bar is drawn 2 px narrower to leave a gap, and hours 0, 6, 12
    // and 18 get labels.
    const int w = hours.width() / 24;
    for (int h = 0; h < 24; ++h) {
        const int height = static_cast<int>(int64_t{hours.height()} * today_.ChipsPerHour[h] / peak);
        p.fillRect(hours.left() + h * w, hours.bottom() - height, w - 2, height, kHour);
        if (h % 6 == 0) p.drawText(hours.left() + h * w, hours.bottom() + line, QString::number(h));
    }
    p.drawLine(hours.bottomLeft(), hours.bottomRight());
    p.drawText(QRect(hours.left(), hours.top() - line - 4, hours.width(), line), Qt::AlignRight,
               QStringLiteral("peak %1/h").arg(peak));

    // The legend uses the bar colours as the pen colour for its text.
    p.setPen(kGood);
    p.drawText(12, height() - 10, QStringLiteral("good"));
    p.setPen(kFailed);
    p.drawText(60, height() - 10, QStringLiteral("failed"));
}

}  // namespace gui
