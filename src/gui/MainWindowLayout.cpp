// Where the main window's widgets sit. Positions and sizes are the view's
// own; the texts, states and order come from the form model.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/MainWindow.h"
#include "gui/SpinEditWidget.h"

namespace gui {

namespace {

// Fixed width of the left column, which holds the chip, settings and port groups; the log column
// beside it gets stretch 1 in buildChipPage and so takes all the remaining width.
constexpr int kLeftColumnWidth = 405;
// Width of every SpinEditWidget on the limit and output pages.
constexpr int kSpinWidth = 86;
// Width of each edit on the serial number page; buildSerialNumberPage also uses it as the minimum
// width of grid column 1, so the left-hand edits line up even while one is hidden.
constexpr int kNumberEditWidth = 92;

// Keeps a control's place in its row while the chosen chip hides it, so the
// group does not reflow when a chip shows it again.
template <class W>
W* keepPlace(W* w) {
    // sizePolicy() returns a copy, so the flag is set on the copy and the copy is written back;
    // changing the copy alone would leave the widget untouched.
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
    return w;
}

// Gives the widget its model's name as its Qt object name, which is what lookups by name such as
// findChild match against.
template <class W>
W* named(W* w, const kit::Control& m) {
    w->setObjectName(QString::fromStdString(m.name()));
    return w;
}

// Picks a standard style icon for a button by its model's name. The search is linear and needs an
// exact, case-sensitive match; the first match wins. A name not in the table returns
// SP_CustomBase, which buildButtonBar treats as "no glyph" and then leaves that button without an
// icon.
QStyle::StandardPixmap glyphOf(const std::string& button) {
    static const std::pair<const char*, QStyle::StandardPixmap> glyphs[] = {
        {"SpdBtnExit", QStyle::SP_DialogCloseButton},
        {"SpdBtnOpen", QStyle::SP_DialogOpenButton},
        {"SpdBtnLoadMore", QStyle::SP_FileDialogNewFolder},
        {"SpdBtnDownLoad", QStyle::SP_ArrowDown},
        {"SpdBtnLdPrj", QStyle::SP_DirOpenIcon},
        {"AutoSpdBtn", QStyle::SP_MediaPlay},
        {"SpdBtnBlankChk", QStyle::SP_FileDialogContentsView},
        {"SpdBtnErase", QStyle::SP_TrashIcon},
        {"SpdBtnProg", QStyle::SP_DialogSaveButton},
        {"SpdBtnVerify", QStyle::SP_DialogApplyButton},
        {"SpdBtnWrtOPB", QStyle::SP_MessageBoxWarning},
    };
    for (const auto& [name, glyph] : glyphs)
        if (button == name) return glyph;
    return QStyle::SP_CustomBase;
}

}  // namespace

// The widget is created with its parent before it is bound. As the header says, the binding's
// first look at the model can then hide it for good. The extra arguments are taken by value and
// passed on to Binder::bind unchanged, for example a caption label pointer or a number.
template <class W, class M, class... Extra>
W* MainWindow::bound(QWidget* parent, M& model, Extra... extra) {
    auto* widget = named(new W(parent), model);
    binder_.bind(widget, model, extra...);
    return widget;
}

// keepPlace runs before bind, so the widget keeps its space even when the binding's very first
// look at the model hides it.
template <class W, class M, class... Extra>
W* MainWindow::boundKeepingPlace(QWidget* parent, M& model, Extra... extra) {
    auto* widget = keepPlace(named(new W(parent), model));
    binder_.bind(widget, model, extra...);
    return widget;
}

// Builds one flat tool button per model in Buttons.All(), in the order the form model gives. The
// trailing stretch packs the buttons to the left. The frame is also kept in buttonBar_.
QWidget* MainWindow::buildButtonBar(QWidget* parent) {
    buttonBar_ = new QFrame(parent);
    buttonBar_->setObjectName(QStringLiteral("PanelBtns"));
    buttonBar_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* row = new QHBoxLayout(buttonBar_);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(1);
    for (kit::Button* model : form_.Controls.Buttons.All()) {
        auto* button = bound<QToolButton>(buttonBar_, *model);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);  // speed buttons: a Space never presses one
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(20, 20));
        // glyphOf returns SP_CustomBase for a name without a glyph, and such a button is left
        // without an icon.
        if (const auto glyph = glyphOf(model->name()); glyph != QStyle::SP_CustomBase)
            button->setIcon(style()->standardIcon(glyph));
        row->addWidget(button);
    }
    row->addStretch();
    return buttonBar_;
}

// Two columns. The left one has a fixed width and stacks the chip group, the settings group and
// the port group; the settings group has stretch 1, so it takes any spare height. The log column
// on the right takes the spare width.
QWidget* MainWindow::buildChipPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(8);

    auto* leftColumn = new QWidget(page);
    leftColumn->setFixedWidth(kLeftColumnWidth);
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(4);
    left->addWidget(buildChipGroup(leftColumn));
    left->addWidget(buildSettingsGroup(leftColumn), 1);
    left->addWidget(buildCommGroup(leftColumn));

    row->addWidget(leftColumn);
    row->addWidget(buildLogColumn(page), 1);
    return page;
}

QWidget* MainWindow::buildChipGroup(QWidget* parent) {
    app::MainForm& f = form_;
    // The group box is bound first and its children are made inside it, so hiding the group
    // through its model hides all of them.
    auto* group = bound<QGroupBox>(parent, f.Controls.Chip.GroupBoxChip);
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(6, 4, 6, 6);
    rows->setSpacing(4);

    auto* name = new QHBoxLayout;
    auto* nameCaption = bound<QLabel>(group, f.Controls.Chip.LabelMCU);
    auto* nameEdit = bound<QLineEdit>(group, f.Controls.Chip.MCUNameEdit);
    auto* devButton = bound<QPushButton>(group, f.Controls.Chip.DevButton);
    devButton->setFixedWidth(32);
    name->addWidget(nameCaption);
    name->addWidget(nameEdit, 1);
    name->addWidget(devButton);
    rows->addLayout(name);

    auto* sizes = new QHBoxLayout;
    // All four labels keep their place. The two size labels get stretch 1 and the two captions get
    // 0, so any spare width in the row goes to the size values and not to their captions.
    for (kit::Label* label : {&f.Controls.Chip.LabelFlash, &f.Controls.Chip.lbFlashSize, &f.Controls.Chip.LabelEep,
                              &f.Controls.Chip.lbEEPSize}) {
        auto* w = boundKeepingPlace<QLabel>(group, *label);
        sizes->addWidget(w, label == &f.Controls.Chip.lbFlashSize || label == &f.Controls.Chip.lbEEPSize ? 1 : 0);
    }
    auto* optButton = boundKeepingPlace<QPushButton>(group, f.Controls.Chip.ButtonOpt);
    sizes->addWidget(optButton);
    rows->addLayout(sizes);

    // The two radio groups and the baud rate share one row: every pixel of
    // the column is needed once a chip shows them all.
    auto* radios = new QHBoxLayout;
    radios->setSpacing(4);
    // The trailing 2 is passed to the binding as its extra argument. Unlike the interface group,
    // the voltage group does not keep its place when hidden.
    auto* volt = bound<QGroupBox>(group, f.Controls.Chip.RadioGpVolt, 2);
    auto* iface = boundKeepingPlace<QGroupBox>(group, f.Controls.Chip.RadioGroupIF, 2);
    // This calls layout() on each group box, so it relies on the bind calls above having given
    // each box a layout.
    for (QGroupBox* box : {volt, iface}) box->layout()->setContentsMargins(6, 2, 6, 4);
    auto* baud = new QVBoxLayout;
    baud->setSpacing(1);
    auto* baudCaption = boundKeepingPlace<QLabel>(group, f.Controls.Chip.LabelBDR);
    auto* baudList = boundKeepingPlace<QComboBox>(group, f.Controls.Chip.ComBoxBDR);
    baud->addWidget(baudCaption);
    baud->addWidget(baudList);
    radios->addWidget(volt);
    radios->addWidget(iface);
    radios->addLayout(baud);
    rows->addLayout(radios);

    auto* checks = new QHBoxLayout;
    // The stretch after these check boxes keeps them to the left. Because they keep their place, a
    // hidden one leaves a gap and does not shift the others.
    for (kit::CheckBox* check :
         {&f.Controls.Chip.ChkBoxBlkEr, &f.Controls.Chip.ChkBoxEnROP, &f.Controls.Chip.CheckBoxOTP}) {
        checks->addWidget(boundKeepingPlace<QCheckBox>(group, *check));
    }
    checks->addStretch();
    rows->addLayout(checks);
    return group;
}

QWidget* MainWindow::buildSettingsGroup(QWidget* parent) {
    app::MainForm& f = form_;
    auto* group = bound<QGroupBox>(parent, f.Controls.SettingsGroup.GroupBoxCfg);
    auto* box = new QVBoxLayout(group);
    box->setContentsMargins(6, 4, 6, 6);
    // The tab widget is named and bound by hand rather than through bound(), because its binding
    // also needs the list of pages. The pages in a braced list are built left to right, each
    // inside the tab widget, before the binding sees them.
    auto* pages = named(new QTabWidget(group), f.Controls.SettingsGroup.PageControlSet);
    binder_.bind(pages, f.Controls.SettingsGroup.PageControlSet,
                 {buildSerialNumberPage(pages), buildLimitPage(pages), buildOutputPage(pages)});
    box->addWidget(pages);
    return group;
}

// Captions sit in even columns and edits in odd ones. The four serial edits fill rows 0–3 of
// columns 0–1, and the gain and address edits fill rows 0–1 of columns 2–3. Each check box spans a
// caption column and an edit column. Column 4 and row 5 stretch, which pushes everything to the
// top left.
QWidget* MainWindow::buildSerialNumberPage(QWidget* parent) {
    app::MainForm& f = form_;
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(4);
    // The caption label is made unbound and handed to the edit's binding, so it shows the edit's
    // caption and follows its state (see showCaption).
    auto addEdit = [&](kit::Edit& model, int row, int column) {
        auto* caption = new QLabel(page);
        auto* edit = bound<QLineEdit>(page, model, caption);
        edit->setFixedWidth(kNumberEditWidth);
        grid->addWidget(caption, row, column);
        grid->addWidget(edit, row, column + 1);
    };
    addEdit(f.Controls.SerialNumbers.SNEdit1, 0, 0);
    addEdit(f.Controls.SerialNumbers.SNEdit2, 1, 0);
    addEdit(f.Controls.SerialNumbers.SNEdit3, 2, 0);
    addEdit(f.Controls.SerialNumbers.SNEdit4, 3, 0);
    addEdit(f.Controls.SerialNumbers.GainEdit, 0, 2);
    addEdit(f.Controls.SerialNumbers.AddrEdit, 1, 2);
    auto addCheck = [&](kit::CheckBox& model, int row, int column) {
        grid->addWidget(bound<QCheckBox>(page, model), row, column, 1, 2);
    };
    addCheck(f.Controls.SerialNumbers.CheckBoxSN, 2, 2);
    addCheck(f.Controls.SerialNumbers.ChkBoxPCSN, 3, 2);
    addCheck(f.Controls.SerialNumbers.SNOrderChk, 4, 0);
    addCheck(f.Controls.SerialNumbers.ChkBoxSNDP, 4, 2);
    grid->setColumnMinimumWidth(1, kNumberEditWidth);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(5, 1);
    return page;
}

// Column 0 holds the check boxes and any leading captions, column 1 the spin edits, and column 2
// any trailing caption. Column 3 and row 6 take the spare space.
QWidget* MainWindow::buildLimitPage(QWidget* parent) {
    app::MainForm& f = form_;
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setVerticalSpacing(4);
    auto check = [&](kit::CheckBox& model, int row) { grid->addWidget(bound<QCheckBox>(page, model), row, 0); };
    // captionFirst: the caption stands before the spin edit, else after it.
    auto spin = [&](kit::SpinEdit& model, int row, bool captionFirst) {
        auto* caption = new QLabel(page);
        auto* w = bound<SpinEditWidget>(page, model, caption);
        w->setFixedWidth(kSpinWidth);
        // A leading caption is right-aligned in column 0 so it sits against its spin edit. For
        // example, SpinEditRTM shares row 2 with ChkBoxRunSHT, which takes column 0, so it is
        // placed with captionFirst false and its caption goes to column 2.
        if (captionFirst) {
            caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(caption, row, 0);
        } else {
            grid->addWidget(caption, row, 2);
        }
        grid->addWidget(w, row, 1);
    };
    check(f.Controls.Limits.CheckBoxCtrl, 0);
    spin(f.Controls.Limits.SpinEditNum, 1, true);
    check(f.Controls.Limits.ChkBoxRunSHT, 2);
    spin(f.Controls.Limits.SpinEditRTM, 2, false);
    check(f.Controls.Limits.ChkBoxAuto, 3);
    spin(f.Controls.Limits.SpinEditIn, 4, true);
    spin(f.Controls.Limits.SpinEditOut, 5, true);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(6, 1);
    return page;
}

// A grid on the left and the reset radio group on the right, aligned to the top. The line counter
// gives the two check boxes rows 0 and 1, each spanning both columns, and the two spin edits rows
// 2 and 3. Row 4 then takes the spare height.
QWidget* MainWindow::buildOutputPage(QWidget* parent) {
    app::MainForm& f = form_;
    auto* page = new QWidget(parent);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(8, 6, 8, 6);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(4);
    int line = 0;
    for (kit::CheckBox* model : {&f.Controls.Outputs.ChkBoxVDD, &f.Controls.Outputs.CheckBoxRun}) {
        grid->addWidget(bound<QCheckBox>(page, *model), line++, 0, 1, 2);
    }
    for (kit::SpinEdit* model : {&f.Controls.Outputs.SpinEditVddTim, &f.Controls.Outputs.SpinEditRstTim}) {
        auto* caption = new QLabel(page);
        auto* w = bound<SpinEditWidget>(page, *model, caption);
        w->setFixedWidth(kSpinWidth);
        grid->addWidget(caption, line, 0);
        grid->addWidget(w, line++, 1);
    }
    grid->setRowStretch(line, 1);
    row->addLayout(grid);
    // Here the radio group binding gets 1 as its extra argument, where the chip group's radio
    // groups get 2.
    auto* reset = bound<QGroupBox>(page, f.Controls.Outputs.RadioGrpRST, 1);
    row->addWidget(reset, 0, Qt::AlignTop);
    return page;
}

QWidget* MainWindow::buildCommGroup(QWidget* parent) {
    app::MainForm& f = form_;
    auto* group = bound<QGroupBox>(parent, f.Controls.Ports.GroupBoxCom);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(8, 4, 8, 6);
    auto* caption = bound<QLabel>(group, f.Controls.Ports.LabelDev);
    auto* ports = bound<QComboBox>(group, f.Controls.Ports.ComboBoxCOM);

    // "刷新列表" lies wholly under "连接设备": only the latter can be reached.
    auto* buttons = new QWidget(group);
    // The container has no layout: both buttons are placed by hand inside its 137 × 35 area. The
    // refresh button's rectangle (0, 8, 65, 25) lies inside the connect button's (0, 0, 137, 35).
    // raise() puts the connect button on top whatever the creation order, and NoFocus keeps Tab
    // from reaching the button it covers.
    buttons->setFixedSize(137, 35);
    auto* fresh = bound<QPushButton>(buttons, f.Controls.Ports.FreshBtn);
    fresh->setGeometry(0, 8, 65, 25);
    fresh->setFocusPolicy(Qt::NoFocus);
    auto* connect = bound<QPushButton>(buttons, f.Controls.Ports.BitBtnFindDev);
    connect->setGeometry(0, 0, 137, 35);
    connect->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect->raise();

    row->addWidget(caption);
    row->addWidget(ports, 1);
    row->addWidget(buttons);
    return group;
}

// From top to bottom: the info panel, the message memo (which takes the spare height and has
// PopupMenu2 as its context menu), one gauge row per channel, and the product name edit.
QWidget* MainWindow::buildLogColumn(QWidget* parent) {
    app::MainForm& f = form_;
    auto* column = new QWidget(parent);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);

    auto* panel = bound<QLabel>(column, f.Controls.Log.InfoPanel);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setAlignment(Qt::AlignCenter);
    panel->setMinimumHeight(30);
    rows->addWidget(panel);

    auto* infoMemo = bound<QPlainTextEdit>(column, f.Controls.Log.InfoMemo);
    binder_.bindPopup(infoMemo, f.Controls.Menus.PopupMenu2);
    rows->addWidget(infoMemo, 1);

    auto* gauges = new QGridLayout;
    gauges->setVerticalSpacing(3);
    // Each channel's row in the grid comes from its Index(), while its "CH" text shows its
    // Value(). The progress bar is bound to the gauge model that the form returns for that channel
    // number.
    for (protocol::Channel& channel : f.AllChannels()) {
        const int row = static_cast<int>(channel.Number.Index());
        auto* label = new QLabel(QStringLiteral("CH%1").arg(channel.Number.Value()), column);
        auto* bar = bound<QProgressBar>(column, f.GaugeOf(channel.Number));
        bar->setFixedHeight(18);
        gauges->addWidget(label, row, 0);
        gauges->addWidget(bar, row, 1);
    }
    rows->addLayout(gauges);

    // Holds the name of the loaded object file; never shown.
    rows->addWidget(bound<QLineEdit>(column, f.Controls.Log.ProductEdit));
    return column;
}

// A table view bound to the given grid model. popup may be null, in which case no context menu is
// bound.
QWidget* MainWindow::buildHexPage(QWidget* parent, kit::Grid& grid, kit::MenuItem* popup) {
    auto* page = new QWidget(parent);
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(2, 2, 2, 2);
    auto* view = bound<QTableView>(page, grid);
    if (popup) binder_.bindPopup(view, *popup);
    box->addWidget(view);
    return page;
}

}  // namespace gui
