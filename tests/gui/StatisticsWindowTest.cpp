// The statistics window: opened from "Else", its figures following the
// records as chips end.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>

#include "app/MainForm.h"
#include "gui/MainWindow.h"
#include "gui/StatisticsWindow.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

namespace {

// Fixture with a main form over ScriptedUi, a fixed clock and a temporary folder, and a main
// window built on that form.
class StatisticsWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qApp) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }

    testing_support::TempDir dir;
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    testing_support::FixedClock clock;
    app::MainForm form{app::MainFormEnv{ui, events, clock, dir.folder(), testing_support::NoPorts()}};
    gui::MainWindow window{form};
};

TEST_F(StatisticsWindowTest, OpensFromTheElseMenuAndFollowsTheRecords) {
    QAction* item = nullptr;
    for (QAction* action : window.menuBar()->findChildren<QAction*>())
        if (action->text() == "Production Statistics") item = action;
    ASSERT_NE(item, nullptr);
    // The Log folder must exist for records to reach today's file, which the window reads when it
    // opens.
    std::filesystem::create_directory(dir.path() / "Log");
    app::ChipRecord r;
    r.Time = clock.iso;
    r.Channel = 2;
    r.Operation = "auto";
    r.Good = true;
    form.ChipRecords.Write(r, nullptr);  // before the window: read from today's file
    // Flushing writes the record, and processing events delivers the notice the window reacts to.
    form.ChipRecords.Flush();
    form.ProcessEvents();

    item->trigger();
    gui::StatisticsWindow* statistics = window.statisticsWindow();
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_EQ(statistics->windowTitle(), "Production Statistics");
    // Channels are indexed from 0, so channel 2 is Channels[1]; session and today both count the
    // chip.
    EXPECT_EQ(statistics->session().Channels[1].Good, 1u);
    EXPECT_EQ(statistics->today().Channels[1].Good, 1u);

    r.Good = false;
    r.Channel = 4;
    form.ChipRecords.Write(r, nullptr);  // a chip ends while it is open
    form.ChipRecords.Flush();
    form.ProcessEvents();  // refreshed once the record is written
    // One pass on channel 2 and one fail on channel 4 make two chips.
    EXPECT_EQ(statistics->session().Total.Chips(), 2u);
    EXPECT_EQ(statistics->today().Channels[3].Failed, 1u);
    r.Operation = "blank";  // a blank check of a programmed chip fails, and makes no chip
    form.ChipRecords.Write(r, nullptr);
    form.ChipRecords.Flush();
    form.ProcessEvents();
    // The blank check adds no chip to either total and is counted under its operation name
    // instead.
    EXPECT_EQ(statistics->session().Total.Chips(), 2u);
    EXPECT_EQ(statistics->today().Total.Chips(), 2u);
    EXPECT_EQ(statistics->today().OtherOperations.at("blank").Failed, 1u);
    // Rendering the window with its figures gives a non-empty image.
    EXPECT_FALSE(statistics->grab().isNull());

    item->trigger();
    // Triggering the item again shows the same window rather than making a new one.
    EXPECT_EQ(window.statisticsWindow(), statistics) << "one window, shown again";
}

}  // namespace
