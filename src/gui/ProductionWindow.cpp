/*
 * Shows the production state of every channel to an operator: a job banner, one coloured tile per
 * channel, a notice line that fades out, and a row with a scan field and Start and Stop buttons.
 * Every text shown is read from board_, which is built on the form. refresh rereads board_ on a
 * 100 ms timer: when board_ signals Changed it only marks the view dirty, and the next tick
 * redraws. A resize first rearranges the tiles into one row or two columns, then rescales all type
 * from a 1280 × 720 design size. Showing, activating, hiding and destroying the window tell faces_
 * (when given) whether the production face is active.
 */
#include "gui/ProductionWindow.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "gui/Observe.h"

namespace gui {

namespace {

// The design size: type and spacing scale from it with the window.
constexpr double kDesignWidth = 1280.0, kDesignHeight = 720.0;
// A window this much wider than high shows the tiles in one row.
constexpr double kWideRatio = 2.3;
// Refresh timer period. Together with kChannelsEveryTicks, a redraw happens at least every 500 ms,
// even when nothing has marked the view dirty.
constexpr int kRefreshMs = 100;
constexpr int kChannelsEveryTicks = 5;  // online and port changes: twice a second
// A notice stays fully visible for 6 s after the last showNotice, then fades out over 1.5 s and is
// cleared.
constexpr int kNoticeShownMs = 6000, kNoticeFadeMs = 1500;
// kBannerDim is the text colour of the banner's secondary lines: image, yield and series.
const QColor kBannerBack(0x26, 0x32, 0x38), kBannerText(0xEC, 0xEF, 0xF1), kBannerDim(0xB0, 0xBE, 0xC5);

// Four upper-case hex digits, zero-padded; for example 0x1a2 gives "01A2".
QString Hex4(uint16_t value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

// Starts from a copy of the widget's font, so family and other attributes are kept. The pixel size
// is truncated and never goes below 8: for example 20 × 0.35 = 7 becomes 8. Bold is set on every
// call, so the default also clears any earlier bold.
void SetPixelFont(QWidget* w, double px, bool bold = false) {
    QFont f = w->font();
    f.setPixelSize(std::max(8, static_cast<int>(px)));
    f.setBold(bold);
    w->setFont(f);
}

QLabel* MakeLabel(QWidget* parent, const char* name, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(align);
    return label;
}

// No value shows a dash. Otherwise milliseconds are shown as seconds with one decimal: 12345 gives
// "cycle 12.3 s".
QString CycleText(const std::optional<int64_t>& ms) {
    if (!ms) return QStringLiteral("cycle –");
    return QStringLiteral("cycle %1 s").arg(static_cast<double>(*ms) / 1000.0, 0, 'f', 1);
}

// In the Busy case the percentage uses integer division, and the divisor is at least 1, so a
// Maximum of 0 cannot divide by zero. For example, Position 30 of Maximum 120 shows 25 %. The
// failure code is written as 0x plus at least two upper-case hex digits, so 3 shows as 0x03. A
// state not listed in the switch gives an empty text.
QString DetailText(const app::ProductionTile& t) {
    using app::TileState;
    switch (t.State) {
        case TileState::Offline: return QStringLiteral("no unit connected");
        case TileState::Ready: return QStringLiteral("ready for the next chip");
        case TileState::Busy:
            return QStringLiteral("%1  %2 %").arg(qs(t.Step)).arg(100 * t.Position / std::max(t.Maximum, 1));
        case TileState::Upgrading: return QStringLiteral("firmware upgrade: do not unplug");
        case TileState::Pass: return QStringLiteral("chip good");
        case TileState::Fail: {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", t.Code);
            return QStringLiteral("%1  (code %2)").arg(qs(t.Reason), QString::fromLatin1(code));
        }
        case TileState::Limit: return QStringLiteral("production limit reached");
    }
    return {};
}

}  // namespace

// Builds the widgets first and subscribes to the board after them, so no handler can reach a
// widget that does not exist yet. arrangeTiles and rescale run before the first refresh, so the
// tiles are placed and their fonts sized when the first texts go in.
ProductionWindow::ProductionWindow(app::MainForm& form, app::ProductionUi* faces, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), faces_(faces), board_(form) {
    setObjectName(QStringLiteral("ProductionWindow"));
    setWindowTitle(QStringLiteral("Production – ") + QString::fromUtf8(app::kAppTitle));
    setMinimumSize(800, 480);
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, QColor(0xEC, 0xEF, 0xF1));
    setPalette(back);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildBanner());
    auto* tiles = new QWidget(this);
    tileGrid_ = new QGridLayout(tiles);
    tileGrid_->setContentsMargins(0, 0, 0, 0);
    // buildTile only makes each frame. Placing the frames in tileGrid_ is left to arrangeTiles.
    for (int i = 0; i < protocol::kChannelCount; ++i) buildTile(i);
    layout->addWidget(tiles, 1);
    notice_ = MakeLabel(this, "NoticeLine", Qt::AlignCenter);
    notice_->setWordWrap(true);
    // The opacity effect belongs to notice_. The fade animates its opacity from 1 to 0, and when
    // the fade ends the text is cleared.
    noticeOpacity_ = new QGraphicsOpacityEffect(notice_);
    notice_->setGraphicsEffect(noticeOpacity_);
    noticeFade_ = new QPropertyAnimation(noticeOpacity_, "opacity", this);
    noticeFade_->setDuration(kNoticeFadeMs);
    noticeFade_->setStartValue(1.0);
    noticeFade_->setEndValue(0.0);
    connect(noticeFade_, &QPropertyAnimation::finished, this, [this] { notice_->clear(); });
    noticeTimer_ = new QTimer(this);
    noticeTimer_->setSingleShot(true);
    connect(noticeTimer_, &QTimer::timeout, noticeFade_, [this] { noticeFade_->start(); });
    layout->addWidget(notice_);
    layout->addWidget(buildControls());

    // Changed only sets a flag, so a burst of changes costs one redraw on the next timer tick
    // instead of one redraw per change.
    listening_ += board_.Changed.connect([this] { dirty_ = true; });
    listening_ += board_.Noticed.connect([this](const std::string& text) { showNotice(text); });
    if (faces_) listening_ += faces_->Noticed.connect([this](const std::string& text) { showNotice(text); });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape stops every channel, like the Stop button in the bottom row. Each tile's own Stop
    // button stops only its own channel.
    connect(escape, &QShortcut::activated, this, [this] { board_.Stop(); });

    refreshTimer_ = new QTimer(this);
    // ticks lives inside the lambda. Because of the short-circuit ||, it only advances on ticks
    // when the view is not dirty. For example, if ticks is 4 and a dirty tick comes, the view is
    // redrawn and ticks stays 4; the next clean tick makes it 5 and redraws again.
    connect(refreshTimer_, &QTimer::timeout, this, [this, ticks = 0]() mutable {
        if (dirty_ || ++ticks % kChannelsEveryTicks == 0) refresh();
    });
    refreshTimer_->start(kRefreshMs);

    // Two thirds of the screen: 1280 x 720 on a 1920 x 1080 one.
    QSize size(static_cast<int>(kDesignWidth), static_cast<int>(kDesignHeight));
    // The size is two thirds of the available screen area, but never below the 800 × 480 minimum.
    // For example, an area of 1366 × 768 gives 910 × 512. With no primary screen the window stays
    // at the design size.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        size = QSize(std::max(minimumWidth(), area.width() * 2 / 3), std::max(minimumHeight(), area.height() * 2 / 3));
    }
    resize(size);
    arrangeTiles();
    rescale();
    refresh();
}

// Clears the active face, so faces_ is not left marked active after the window is gone. faces_
// must therefore still be alive at this point.
ProductionWindow::~ProductionWindow() { setActiveFace(false); }

// The left column holds the chip, image and checksum lines. The right column holds the target
// text, the target bar and the yield line. The series line spans both columns in row 3. The
// columns share spare width in a 3:2 ratio.
QWidget* ProductionWindow::buildBanner() {
    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("JobBanner"));
    banner->setAutoFillBackground(true);
    QPalette p = banner->palette();
    p.setColor(QPalette::Window, kBannerBack);
    p.setColor(QPalette::WindowText, kBannerText);
    banner->setPalette(p);
    auto* grid = bannerGrid_ = new QGridLayout(banner);
    chip_ = MakeLabel(banner, "BannerChip");
    image_ = MakeLabel(banner, "BannerImage");
    checksum_ = MakeLabel(banner, "BannerChecksum");
    target_ = MakeLabel(banner, "BannerTarget", Qt::AlignRight | Qt::AlignVCenter);
    yield_ = MakeLabel(banner, "BannerYield", Qt::AlignRight | Qt::AlignVCenter);
    series_ = MakeLabel(banner, "BannerSeries");
    targetBar_ = new QProgressBar(banner);
    targetBar_->setObjectName(QStringLiteral("TargetBar"));
    targetBar_->setTextVisible(false);
    // Without a target the bar keeps its room but shows nothing.
    QSizePolicy keep = targetBar_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    targetBar_->setSizePolicy(keep);
    QPalette dim = p;
    dim.setColor(QPalette::WindowText, kBannerDim);
    image_->setPalette(dim);
    yield_->setPalette(dim);
    series_->setPalette(dim);
    grid->addWidget(chip_, 0, 0);
    grid->addWidget(target_, 0, 1);
    grid->addWidget(image_, 1, 0);
    grid->addWidget(targetBar_, 1, 1);
    grid->addWidget(checksum_, 2, 0);
    grid->addWidget(yield_, 2, 1);
    grid->addWidget(series_, 3, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    return banner;
}

// Fills tiles_[index] but does not place the frame. Its Stop button captures channel number index
// + 1, so tile 0 stops channel 1.
QFrame* ProductionWindow::buildTile(int index) {
    TileWidgets& w = tiles_[index];
    w.frame = new QFrame(this);
    w.frame->setObjectName(QStringLiteral("Tile%1").arg(index + 1));
    w.frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(w.frame);
    auto* top = new QHBoxLayout;
    w.title = MakeLabel(w.frame, "TileTitle");
    w.stop = new QPushButton(QStringLiteral("Stop"), w.frame);
    w.stop->setObjectName(QStringLiteral("TileStop"));
    w.stop->setFocusPolicy(Qt::NoFocus);
    const protocol::ChannelNumber n(index + 1);
    connect(w.stop, &QPushButton::clicked, this, [this, n] { board_.Stop(n); });
    // The chip's serial in the top row: it costs the tile no height.
    w.serial = MakeLabel(w.frame, "TileSerial", Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(w.title, 1);
    top->addWidget(w.serial);
    top->addWidget(w.stop);
    layout->addLayout(top);
    w.state = MakeLabel(w.frame, "TileState", Qt::AlignCenter);
    layout->addWidget(w.state, 1);
    w.detail = MakeLabel(w.frame, "TileDetail", Qt::AlignCenter);
    w.detail->setWordWrap(true);
    layout->addWidget(w.detail);
    w.progress = new QProgressBar(w.frame);
    w.progress->setTextVisible(false);
    layout->addWidget(w.progress);
    w.counts = MakeLabel(w.frame, "TileCounts", Qt::AlignCenter);
    layout->addWidget(w.counts);
    return w.frame;
}

// The scan field, Start and Stop share the row in a 2:1:1 ratio. Start and Stop call the board
// directly, while Enter in the scan field goes through form_.Invoke.
QWidget* ProductionWindow::buildControls() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    scan_ = new QLineEdit(bar);
    scan_->setObjectName(QString::fromStdString(board_.ScanField.name()));
    scan_->setPlaceholderText(QStringLiteral("Scan a job code"));
    scan_->setClearButtonEnabled(true);
    // textEdited fires only for the user's own edits, not for setText. So when the observer below
    // writes the model's text into the field, that text is not echoed back into the model.
    connect(scan_, &QLineEdit::textEdited, this,
            [this](const QString& text) { board_.ScanField.setText(text.toStdString()); });
    // Enter ends the scan; it never starts programming.
    connect(scan_, &QLineEdit::returnPressed, this, [this] {
        // Copies the field's full text into the model once more, so ScanEntered sees the text
        // exactly as it was when Enter was pressed.
        board_.ScanField.setText(scan_->text().toStdString());
        form_.Invoke([this] { board_.ScanEntered(); });
    });
    // The field is written only when its text differs from the model's, so the user's cursor is
    // not reset by the field's own echo.
    observe(scan_, board_.ScanField, [this] {
        const QString text = qs(board_.ScanField.text());
        if (scan_->text() != text) scan_->setText(text);
    });
    start_ = new QPushButton(QStringLiteral("Start"), bar);
    start_->setObjectName(QStringLiteral("ProductionStart"));
    stop_ = new QPushButton(QStringLiteral("Stop"), bar);
    stop_->setObjectName(QStringLiteral("ProductionStop"));
    start_->setStyleSheet(
        QStringLiteral("QPushButton { background: #1E9E4A; color: white; border-radius: 6px; }"
                       "QPushButton:pressed { background: #167A39; }"));
    stop_->setStyleSheet(
        QStringLiteral("QPushButton { background: #D32F2F; color: white; border-radius: 6px; }"
                       "QPushButton:pressed { background: #A82424; }"));
    connect(start_, &QPushButton::clicked, this, [this] { board_.Start(); });
    connect(stop_, &QPushButton::clicked, this, [this] { board_.Stop(); });
    row->addWidget(scan_, 2);
    row->addWidget(start_, 1);
    row->addWidget(stop_, 1);
    return bar;
}

// Wide means the width is more than 2.3 times the height; for example, at 1840 × 780 the limit is
// 1794, so the window is wide. The early return is skipped when the grid does not yet hold every
// tile, as on the first call. Wide puts all tiles in row 0. Otherwise tiles go two to a row, so
// tile 2 lands in row 1, column 0.
void ProductionWindow::arrangeTiles() {
    const bool wide = width() > kWideRatio * height();
    if (wide == wide_ && tileGrid_->count() == protocol::kChannelCount) return;
    wide_ = wide;
    for (const TileWidgets& w : tiles_) tileGrid_->removeWidget(w.frame);
    for (int i = 0; i < protocol::kChannelCount; ++i)
        tileGrid_->addWidget(tiles_[i].frame, wide ? 0 : i / 2, wide ? i : i % 2);
}

// s is the smaller of the two ratios to the design size. At the 800 × 480 minimum, s = min(0.625,
// 0.667) = 0.625, which gives a gap of 6 px. The gap never drops below 4 px.
void ProductionWindow::rescale() {
    const double s = std::min(width() / kDesignWidth, height() / kDesignHeight);
    const int gap = std::max(4, static_cast<int>(10 * s));
    layout()->setContentsMargins(gap, gap, gap, gap);
    layout()->setSpacing(gap);
    tileGrid_->setSpacing(gap);
    SetPixelFont(chip_, 26 * s, true);
    SetPixelFont(image_, 22 * s);
    SetPixelFont(checksum_, 38 * s, true);
    SetPixelFont(target_, 24 * s, true);
    SetPixelFont(yield_, 22 * s);
    SetPixelFont(series_, 22 * s);
    bannerGrid_->setContentsMargins(gap, gap, gap, gap);
    bannerGrid_->setVerticalSpacing(std::max(2, static_cast<int>(4 * s)));
    targetBar_->setFixedHeight(std::max(6, static_cast<int>(14 * s)));
    // One row of four tiles is narrower: its type is sized to the tile.
    const double tile = wide_ ? std::min(s, width() / 4.0 / (kDesignWidth / 2)) : s;
    for (TileWidgets& w : tiles_) {
        SetPixelFont(w.title, 22 * tile, true);
        SetPixelFont(w.state, 64 * tile, true);
        SetPixelFont(w.detail, 20 * tile);
        SetPixelFont(w.serial, 22 * tile, true);
        SetPixelFont(w.counts, 20 * tile);
        SetPixelFont(w.stop, 16 * tile);
        w.progress->setFixedHeight(std::max(6, static_cast<int>(16 * tile)));
    }
    SetPixelFont(scan_, 22 * s);
    scan_->setMinimumHeight(static_cast<int>(52 * s));
    SetPixelFont(start_, 34 * s, true);
    SetPixelFont(stop_, 34 * s, true);
    start_->setMinimumHeight(static_cast<int>(64 * s));
    stop_->setMinimumHeight(static_cast<int>(64 * s));
    SetPixelFont(notice_, 22 * s, true);
    notice_->setMinimumHeight(static_cast<int>(30 * s));
}

void ProductionWindow::refresh() {
    // The flag is cleared before reading the board, so a Changed signal that arrives during the
    // redraw marks the view dirty again and is picked up on the next tick.
    dirty_ = false;
    for (protocol::ChannelNumber n : protocol::kAllChannels) showTile(tiles_[n.Index()], board_.Tile(n));
    showBanner();
}

// The frame takes the state's colour with white text. The title is elided in the middle to the
// label's current width, but never to less than 40 px, and its tooltip keeps the full port name.
// The progress bar appears only for Busy and Upgrading and is reset to 0 in every other state.
// Stop is enabled only while the tile is Busy.
void ProductionWindow::showTile(TileWidgets& w, const app::ProductionTile& tile) {
    const QColor colour = qcolour(app::StateColour(tile.State));
    QPalette p = w.frame->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::WindowText, Qt::white);
    w.frame->setPalette(p);
    const QString port = tile.Port.empty() ? QStringLiteral("no port") : qs(tile.Port);
    const QString title = QStringLiteral("%1   %2").arg(tile.Channel).arg(port);
    w.title->setText(w.title->fontMetrics().elidedText(title, Qt::ElideMiddle, std::max(40, w.title->width())));
    w.title->setToolTip(port);
    w.state->setText(QString::fromLatin1(app::StateWord(tile.State)));
    w.detail->setText(DetailText(tile));
    const QString serial = qs(app::SerialText(tile));
    w.serial->setText(serial);
    w.serial->setVisible(!serial.isEmpty());
    const bool progress = tile.State == app::TileState::Busy || tile.State == app::TileState::Upgrading;
    w.progress->setRange(0, tile.Maximum);
    w.progress->setValue(progress ? tile.Position : 0);
    w.progress->setVisible(progress);
    w.counts->setText(QStringLiteral("good %1     failed %2     %3")
                          .arg(tile.Good)
                          .arg(tile.Failed)
                          .arg(CycleText(tile.LastCycleMs)));
    w.stop->setEnabled(tile.State == app::TileState::Busy);
}

// QProgressBar takes an int, so the range is clamped to INT32_MAX. The value is clamped to the
// target, so the bar shows full once the count passes it: a target of 100 with a count of 130
// shows a full bar. Without a target the bar is hidden but keeps its room. With no good or failed
// chips, the yield shows a dash instead of a percentage.
void ProductionWindow::showBanner() {
    const app::JobBanner b = board_.Banner();
    chip_->setText(b.Chip.empty() ? QStringLiteral("No chip chosen") : QStringLiteral("Chip  ") + qs(b.Chip));
    image_->setText(b.ImageLoaded ? QStringLiteral("Image  ") + qs(b.Image) : QStringLiteral("No image loaded"));
    checksum_->setText(b.ImageLoaded ? QStringLiteral("Flash CRC %1    Sum %2").arg(Hex4(b.FlashCrc), Hex4(b.FlashSum))
                                     : QStringLiteral("Flash CRC –    Sum –"));
    target_->setText(qs(app::LimitText(b)));
    if (b.Target) {
        targetBar_->setRange(0, static_cast<int>(std::min<uint32_t>(*b.Target, INT32_MAX)));
        targetBar_->setValue(static_cast<int>(std::min(b.LimitCount, *b.Target)));
    }
    targetBar_->setVisible(b.Target.has_value());
    series_->setText(qs(b.Series));
    series_->setVisible(!b.Series.empty());
    yield_->setText(QStringLiteral("failed %1     yield %2")
                        .arg(b.Failed)
                        .arg(b.Good + b.Failed ? QString::number(b.YieldPercent, 'f', 1) + QStringLiteral(" %")
                                               : QStringLiteral("–")));
}

// Stopping the fade and restoring full opacity means a new notice that arrives mid-fade starts
// fully visible. Restarting the timer gives it a full 6 s before it fades.
void ProductionWindow::showNotice(const std::string& text) {
    noticeFade_->stop();
    noticeOpacity_->setOpacity(1.0);
    notice_->setText(qs(text));
    noticeTimer_->start(kNoticeShownMs);
}

// Redraws first, so the picture shows the board as it is now and not as of the last timer tick.
QPixmap ProductionWindow::grabWindow() {
    refresh();
    return grab();
}

QString ProductionWindow::notice() const { return notice_->text(); }

// The tiles are arranged before rescale runs, because rescale reads the wide_ flag that
// arrangeTiles sets. Marking the view dirty makes the next tick elide the titles again to their
// new widths.
void ProductionWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeTiles();
    rescale();
    dirty_ = true;
}

void ProductionWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only gaining activation is handled here. The face is marked inactive again only by hideEvent
    // and the destructor.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) setActiveFace(true);
}

void ProductionWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setActiveFace(true);
}

void ProductionWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    setActiveFace(false);
}

// Does nothing when the window was given no faces.
void ProductionWindow::setActiveFace(bool active) {
    if (faces_) faces_->setProductionActive(active);
}

}  // namespace gui
