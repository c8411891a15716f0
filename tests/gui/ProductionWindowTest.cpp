// The production window: opened from "View" (F6), its tiles and type
// following the window's size, notices in place of boxes while it is the
// active face, a scan that ends with Enter, and the serials, the limit and
// the last chip where they are used.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>

#include "app/MainForm.h"
#include "app/ProductionUi.h"
#include "gui/MainWindow.h"
#include "gui/ProductionWindow.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// Fixture whose main form speaks through ProductionUi over ScriptedUi, so each message either
// reaches the production window or is recorded by ScriptedUi as a box under its kind.
class ProductionWindowTest : public ::testing::Test {
protected:
    // One QApplication serves the whole test program and is reused if another suite made it. The
    // offscreen platform is chosen only when none is set, and argc and argv are static because
    // QApplication holds on to them while it lives.
    static void SetUpTestSuite() {
        if (qApp) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }

    // Goes through the menu as a user would, returning null when the item is missing or F6 is not
    // its shortcut, so callers fail on ASSERT_NE instead of crashing; the faces must be given to
    // the window before the item is triggered.
    gui::ProductionWindow* Open() {
        window.useFaces(&faces);
        QAction* item = nullptr;
        for (QAction* action : window.menuBar()->findChildren<QAction*>())
            if (action->text() == "Production View") item = action;
        if (!item || item->shortcut() != QKeySequence(Qt::Key_F6)) return nullptr;
        item->trigger();
        return window.productionWindow();
    }
    static QList<QLabel*> Labels(gui::ProductionWindow* w, const char* name) {
        return w->findChildren<QLabel*>(QString::fromLatin1(name));
    }

    // Members are built in declaration order: faces refers to boxes, form to faces, events, clock
    // and dir, and window to form, so reordering them would hand out objects not yet built.
    testing_support::TempDir dir;
    testing_support::ScriptedUi boxes;
    app::ProductionUi faces{boxes};
    kit::EventQueue events;
    testing_support::FixedClock clock;
    app::MainForm form{app::MainFormEnv{faces, events, clock, dir.folder(), testing_support::NoPorts()}};
    gui::MainWindow window{form};
};

TEST_F(ProductionWindowTest, OpensFromTheViewMenuWithFourTilesScalingWithTheWindow) {
    gui::ProductionWindow* production = Open();
    ASSERT_NE(production, nullptr);
    EXPECT_TRUE(production->isVisible());
    const QList<QLabel*> states = Labels(production, "TileState");
    ASSERT_EQ(states.size(), 4);
    for (QLabel* state : states) EXPECT_EQ(state->text(), "OFFLINE");

    production->resize(1280, 720);
    QApplication::processEvents();
    // Going from 1280x720 to 1920x1080 is a factor of 1.5, and the type must grow by more than
    // 4/3: a 30 px label must pass 40 px.
    const int small = states[0]->font().pixelSize();
    production->resize(1920, 1080);
    QApplication::processEvents();
    EXPECT_GT(states[0]->font().pixelSize(), small * 4 / 3);
    // 2 x 2 on an ordinary screen, one row of four on a very wide window.
    production->grabWindow();
    EXPECT_NE(states[0]->mapTo(production, QPoint()).y(), states[2]->mapTo(production, QPoint()).y());
    production->resize(2400, 700);
    QApplication::processEvents();
    production->grabWindow();
    // At 2400x700, tiles 0 and 3 share a height, so all four sit in one row.
    EXPECT_EQ(states[0]->mapTo(production, QPoint()).y(), states[3]->mapTo(production, QPoint()).y());

    Open();
    EXPECT_EQ(window.productionWindow(), production) << "one window, shown again";
}

TEST_F(ProductionWindowTest, InformationBecomesANoticeWhileTheProductionFaceIsActive) {
    gui::ProductionWindow* production = Open();
    ASSERT_NE(production, nullptr);
    // Opening the window is what made the production face active.
    ASSERT_TRUE(faces.productionActive());
    form.Ui().showInformation("Project saved");
    EXPECT_EQ(production->notice(), "Project saved");
    EXPECT_TRUE(boxes.texts("information").empty());
    form.Ui().showError("Cannot write the records");
    // Errors still come as boxes while the face is active, unlike information.
    EXPECT_EQ(boxes.texts("error").size(), 1u);

    production->hide();
    // Hiding the window ends the production face, and information goes back to boxes.
    EXPECT_FALSE(faces.productionActive());
    form.Ui().showInformation("Back to boxes");
    EXPECT_EQ(boxes.texts("information"), std::vector<std::string>{"Back to boxes"});
}

TEST_F(ProductionWindowTest, EnterInTheScanFieldEndsTheScan) {
    gui::ProductionWindow* production = Open();
    ASSERT_NE(production, nullptr);
    std::vector<std::string> codes;
    // The connection is kept in a named variable for the length of the test.
    kit::Connection scanned =
        production->board().CodeScanned.connect([&](const std::string& code) { codes.push_back(code); });
    auto* scan = production->findChild<QLineEdit*>("ScanField");
    ASSERT_NE(scan, nullptr);
    scan->setText("WO:4711");
    // Emitting returnPressed stands for the Enter key.
    emit scan->returnPressed();
    EXPECT_EQ(codes, std::vector<std::string>{"WO:4711"});
    // The field is emptied for the next scan.
    EXPECT_TRUE(scan->text().isEmpty());
}

TEST_F(ProductionWindowTest, TilesShowTheirSerialAndTheBannerTheLimitLastChipAndSeries) {
    gui::ProductionWindow* production = Open();
    ASSERT_NE(production, nullptr);
    production->grabWindow();
    const QList<QLabel*> series = Labels(production, "BannerSeries");
    ASSERT_EQ(series.size(), 1);
    EXPECT_FALSE(series[0]->isVisible()) << "no series: no line";

    form.Controls.Limits.CheckBoxCtrl.setChecked(true);
    form.Controls.Limits.SpinEditNum.setValue(500);
    // The limit is enabled at 500 and a series line is set before a chip on channel 2 is written.
    form.SetSeriesLine("series LINE-A: next 0x00001004, 996 left");
    app::ChipRecord chip;
    chip.Channel = 2;
    chip.Operation = "auto";
    chip.Good = true;
    chip.Serial = "0x00001003";
    form.ChipRecords.Write(chip, [](const std::string&) {});
    production->grabWindow();

    EXPECT_TRUE(series[0]->isVisible());
    EXPECT_EQ(series[0]->text(), "series LINE-A: next 0x00001004, 996 left");
    const QList<QLabel*> target = Labels(production, "BannerTarget");
    ASSERT_EQ(target.size(), 1);
    EXPECT_TRUE(target[0]->text().startsWith("LIMIT 0/500")) << target[0]->text().toStdString();
    EXPECT_TRUE(target[0]->text().endsWith("last: PASS ch2 0x00001003")) << target[0]->text().toStdString();
    QStringList serials;
    for (QLabel* label : Labels(production, "TileSerial")) serials << label->text();
    // Only the second tile, for channel 2, shows a serial; channels count from 1.
    EXPECT_EQ(serials, (QStringList{"", "serial 0x00001003", "", ""}));
}

}  // namespace
