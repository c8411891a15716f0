// The production view and the statistics window on Win32: opened as the
// form asks (F6, the statistics item), the tiles showing a channel's state
// word and colour once its model changes, the tiles' arrangement following
// the window's size, notices in place of boxes while the view is the active
// face, and a scan that ends with Enter.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/ProductionUi.h"
#include "support/FixedClock.h"
#include "support/MemoryPorts.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "winview/Capture.h"
#include "winview/MainWindow.h"
#include "winview/PumpWindow.h"
#include "winview/SideWindows.h"
#include "winview/Text.h"

namespace {

using testing_support::PumpUntil;

class ProductionViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.useFaces(&faces);
        window.show();
        ASSERT_TRUE(PumpUntil(window, [this] { return window.startupDone(); }));
    }
    // F6 in the main window, through its message loop's shortcuts.
    winview::ProductionWindow* Open() {
        SetFocus(window.handle());
        PostMessageW(window.handle(), WM_KEYDOWN, VK_F6, 1);
        PostMessageW(window.handle(), WM_KEYUP, VK_F6, 0xC0000001);
        PumpUntil(window, [this] { return side.production() != nullptr; });
        return side.production();
    }
    // The colour the window shows at a point of its client area.
    static COLORREF PixelAt(HWND shown, POINT at) {
        int width = 0, height = 0;
        const std::vector<uint8_t> picture = winview::CaptureWindow(shown, width, height);
        RECT frame{};
        GetWindowRect(shown, &frame);
        ClientToScreen(shown, &at);
        const int x = at.x - frame.left, y = at.y - frame.top;
        if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
        const uint8_t* bgra = &picture[(static_cast<size_t>(y) * width + x) * 4];
        return RGB(bgra[2], bgra[1], bgra[0]);
    }

    testing_support::TempDir dir;
    testing_support::ScriptedUi boxes;
    app::ProductionUi faces{boxes};
    kit::EventQueue events;
    testing_support::FixedClock clock;
    app::MainForm form{app::MainFormEnv{faces, events, clock, dir.folder(), testing_support::NoPorts()}};
    winview::MainWindow window{form};
    winview::SideWindows side{form, &faces, window.handle()};
};

// A channel that comes online: its tile's word and colour follow, on the
// screen too; the others stay offline.
TEST_F(ProductionViewTest, ATileShowsItsChannelsStateWordAndColour) {
    winview::ProductionWindow* production = Open();
    ASSERT_NE(production, nullptr);
    EXPECT_TRUE(IsWindowVisible(production->handle()));
    const COLORREF grey = RGB(0x8A, 0x8F, 0x94), blue = RGB(0x2F, 0x6F, 0xB0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(production->tile(i).state, "OFFLINE");
        EXPECT_EQ(production->tile(i).colour, grey);
    }

    form.Channel(protocol::ChannelNumber(2)).ChannelOnline = true;
    ASSERT_TRUE(PumpUntil(window, [&] { return production->tile(1).state == "READY"; }));
    EXPECT_EQ(production->tile(1).colour, blue);
    EXPECT_EQ(production->tile(1).detail, "ready for the next chip");
    EXPECT_EQ(production->tile(0).state, "OFFLINE");
    // The tile's corner, inside its padding, is painted in the state's colour.
    const RECT tile = production->tileRect(1), other = production->tileRect(0);
    EXPECT_EQ(PixelAt(production->handle(), POINT{tile.left + 2, tile.bottom - 2}), blue);
    EXPECT_EQ(PixelAt(production->handle(), POINT{other.left + 2, other.bottom - 2}), grey);
    EXPECT_FALSE(IsWindowEnabled(production->tileStopButton(1)));  // nothing runs

    EXPECT_EQ(Open(), production) << "one window, shown again";
}

TEST_F(ProductionViewTest, TilesAndTypeFollowTheWindowsSize) {
    winview::ProductionWindow* production = Open();
    ASSERT_NE(production, nullptr);
    const auto resize = [&](int width, int height) {
        SetWindowPos(production->handle(), nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
    };
    resize(1000, 600);
    const RECT small = production->tileRect(0);
    EXPECT_NE(production->tileRect(0).top, production->tileRect(2).top);  // 2 x 2
    resize(1270, 960);                                                    // within the test display's 1280 x 1024
    const RECT large = production->tileRect(0);
    EXPECT_GT(large.bottom - large.top, (small.bottom - small.top) * 4 / 3);
    resize(1270, 520);  // very wide: one row of four
    EXPECT_EQ(production->tileRect(0).top, production->tileRect(3).top);
    EXPECT_LT(production->tileRect(0).right, production->tileRect(1).left);
}

TEST_F(ProductionViewTest, InformationBecomesANoticeWhileTheViewIsTheActiveFace) {
    winview::ProductionWindow* production = Open();
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(faces.productionActive());
    form.Ui().showInformation("Project saved");
    EXPECT_EQ(production->notice(), "Project saved");
    EXPECT_TRUE(boxes.texts("information").empty());

    SendMessageW(production->handle(), WM_CLOSE, 0, 0);  // hides it
    EXPECT_FALSE(IsWindowVisible(production->handle()));
    EXPECT_FALSE(faces.productionActive());
    form.Ui().showInformation("Back to boxes");
    EXPECT_EQ(boxes.texts("information"), std::vector<std::string>{"Back to boxes"});
}

// Enter in the scan field ends the scan (the code goes out once, the field
// empties); Escape there is the view's Stop (with nothing running, it says
// so), and types nothing.
TEST_F(ProductionViewTest, EnterInTheScanFieldEndsTheScan) {
    winview::ProductionWindow* production = Open();
    ASSERT_NE(production, nullptr);
    std::vector<std::string> codes;
    kit::Connection scanned =
        production->board().CodeScanned.connect([&](const std::string& code) { codes.push_back(code); });
    HWND scan = production->scanField();
    SetWindowTextW(scan, L"WO:4711");
    EXPECT_EQ(production->board().ScanField.text(), "WO:4711");
    SetFocus(scan);
    PostMessageW(scan, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(scan, WM_CHAR, '\r', 1);
    PostMessageW(scan, WM_KEYUP, VK_RETURN, 0xC0000001);
    ASSERT_TRUE(PumpUntil(window, [&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<std::string>{"WO:4711"});
    EXPECT_EQ(winview::WindowText(scan), "");
    PostMessageW(scan, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(scan, WM_CHAR, VK_ESCAPE, 1);
    EXPECT_TRUE(PumpUntil(window, [&] { return production->notice() == "Nothing is running"; }));
    EXPECT_EQ(winview::WindowText(scan), "");
}

// A tile shows the serial its chip got; the banner the limit with the last
// chip, and the serial series' line once there is one.
TEST_F(ProductionViewTest, TilesShowTheirSerialAndTheBannerTheLimitLastChipAndSeries) {
    winview::ProductionWindow* production = Open();
    ASSERT_NE(production, nullptr);
    production->refresh();
    EXPECT_EQ(production->banner().series, "");
    const RECT before = production->tileRect(0);

    form.Controls.Limits.CheckBoxCtrl.setChecked(true);
    form.Controls.Limits.SpinEditNum.setValue(500);
    form.SetSeriesLine("series LINE-A: next 0x00001004, 996 left");
    app::ChipRecord chip;
    chip.Channel = 2;
    chip.Operation = "auto";
    chip.Good = true;
    chip.Serial = "0x00001003";
    form.ChipRecords.Write(chip, [](const std::string&) {});
    production->refresh();

    EXPECT_EQ(production->banner().series, "series LINE-A: next 0x00001004, 996 left");
    EXPECT_EQ(production->banner().targetText.rfind("LIMIT 0/500", 0), 0u) << production->banner().targetText;
    EXPECT_NE(production->banner().targetText.find("last: PASS ch2 0x00001003"), std::string::npos);
    EXPECT_EQ(production->tile(1).serial, "serial 0x00001003");
    EXPECT_EQ(production->tile(0).serial, "");
    // The series' row comes out of the tiles' room.
    EXPECT_GT(production->tileRect(0).top, before.top);
}

// "Production Statistics" opens the statistics window with the session's
// figures; it stays one window.
TEST_F(ProductionViewTest, TheStatisticsItemOpensItsWindow) {
    form.Controls.Menus.ProductionStatistics1.click();
    winview::StatisticsWindow* statistics = side.statistics();
    ASSERT_NE(statistics, nullptr);
    EXPECT_TRUE(IsWindowVisible(statistics->handle()));
    EXPECT_EQ(winview::WindowText(statistics->handle()), "Production Statistics");
    EXPECT_EQ(statistics->session().Total.Chips(), form.ChipRecords.Session().Total.Chips());
    form.Controls.Menus.ProductionStatistics1.click();
    EXPECT_EQ(side.statistics(), statistics);
}

}  // namespace
