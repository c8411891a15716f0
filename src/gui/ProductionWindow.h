#pragma once
// The production view: the operator's face of the same form. A job banner
// on top (with the limit's count, the last chip and the serial series),
// four large channel tiles (2 x 2, or a row of four on a wide window) with
// the serial each chip got, big Start and Stop buttons, the scan field and
// a notification line that fades. Resizable; the type grows and shrinks with the window.
#include <QWidget>
#include <array>

#include "app/MainForm.h"
#include "app/ProductionBoard.h"
#include "app/ProductionUi.h"

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace gui {

class ProductionWindow : public QWidget {
public:
    // faces: the Ui the form was given, told when this view is the active
    // face; may be null.
    ProductionWindow(app::MainForm& form, app::ProductionUi* faces, QWidget* parent = nullptr);
    ~ProductionWindow() override;

    app::ProductionBoard& board() { return board_; }
    // Reads the board again and shows it.
    void refresh();
    // The window as it now looks.
    QPixmap grabWindow();
    // The notification line's text (empty once faded).
    QString notice() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct TileWidgets {
        QFrame* frame = nullptr;
        QLabel* title = nullptr;
        QLabel* state = nullptr;
        QLabel* detail = nullptr;
        QLabel* serial = nullptr;
        QProgressBar* progress = nullptr;
        QLabel* counts = nullptr;
        QPushButton* stop = nullptr;
    };
    QWidget* buildBanner();
    QFrame* buildTile(int index);
    QWidget* buildControls();
    void arrangeTiles();
    void rescale();
    void showTile(TileWidgets& w, const app::ProductionTile& tile);
    void showBanner();
    void showNotice(const std::string& text);
    void setActiveFace(bool active);

    app::MainForm& form_;
    app::ProductionUi* faces_;
    app::ProductionBoard board_;
    kit::Connections listening_;
    QLabel* chip_ = nullptr;
    QLabel* image_ = nullptr;
    QLabel* checksum_ = nullptr;
    QLabel* target_ = nullptr;
    QProgressBar* targetBar_ = nullptr;
    QLabel* yield_ = nullptr;
    QLabel* series_ = nullptr;
    QGridLayout* tileGrid_ = nullptr;
    QGridLayout* bannerGrid_ = nullptr;
    std::array<TileWidgets, protocol::kChannelCount> tiles_{};
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLineEdit* scan_ = nullptr;
    QLabel* notice_ = nullptr;
    QGraphicsOpacityEffect* noticeOpacity_ = nullptr;
    QPropertyAnimation* noticeFade_ = nullptr;
    QTimer* noticeTimer_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    bool dirty_ = true;
    bool wide_ = false;
};

}  // namespace gui
