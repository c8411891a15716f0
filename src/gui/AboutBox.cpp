/*
 * Shows the about dialog: a hand-painted chip in a socket beside the product and version lines,
 * with an OK button. The dialog cannot be resized and is centred on the primary screen each time
 * it is shown.
 */
#include "gui/AboutBox.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace gui {

namespace {

// The picture: a programmer's ZIF socket holding a chip.
class ChipPicture : public QWidget {
public:
    // The painting uses fixed coordinates for a 96 by 96 area, so the size must not change.
    explicit ChipPicture(QWidget* parent) : QWidget(parent) { setFixedSize(96, 96); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset 4 pixels so the 2-pixel outline stays inside the widget.
        const QRectF socket(4, 4, 88, 88);
        p.setPen(QPen(QColor(0x20, 0x40, 0x80), 2));
        p.setBrush(QColor(0x3a, 0x6e, 0xc8));
        p.drawRoundedRect(socket, 10, 10);

        // pins on all four sides of the chip
        const QRectF chip(24, 24, 48, 48);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xd8, 0xd8, 0xd8));
        for (int i = 0; i < 6; ++i) {
            // Six pins per side at a 7.6-pixel pitch: the last starts at 5 + 5 × 7.6 = 43 and ends
            // at 46.5, within the 48-pixel body.
            const qreal at = chip.left() + 5 + i * 7.6;
            p.drawRect(QRectF(at, chip.top() - 7, 3.5, 7));
            p.drawRect(QRectF(at, chip.bottom(), 3.5, 7));
            p.drawRect(QRectF(chip.left() - 7, at, 7, 3.5));
            p.drawRect(QRectF(chip.right(), at, 7, 3.5));
        }
        // The body is filled after the pins, which lie wholly outside it.
        p.setBrush(QColor(0x1c, 0x1c, 0x1c));
        p.drawRoundedRect(chip, 3, 3);
        p.setBrush(QColor(0x60, 0x60, 0x60));
        p.drawEllipse(QPointF(chip.left() + 8, chip.top() + 8), 3, 3);

        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(QColor(0xf0, 0xc0, 0x30));
        p.drawText(chip, Qt::AlignCenter, QStringLiteral("HC32"));
    }
};

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* product = new QLabel(QString::fromLatin1(kProductLine), this);
    QFont big = product->font();
    big.setBold(true);
    // A quarter larger than the default, e.g. 9 points become 11.25.
    big.setPointSizeF(big.pointSizeF() * 1.25);
    product->setFont(big);
    auto* version = new QLabel(QString::fromLatin1(kVersionLine), this);

    // The stretches above and below centre the two lines vertically beside the picture.
    auto* texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(product);
    texts->addWidget(version);
    texts->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(new ChipPicture(this));
    top->addSpacing(16);
    top->addLayout(texts);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addWidget(buttons);
    // The dialog takes its layout's size hint and keeps it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AboutBox::showEvent(QShowEvent* event) {
    // Centred on the desktop, not on the main window.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available geometry leaves out areas such as taskbars. With no primary screen, Qt's
        // own placement stays.
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

}  // namespace gui
