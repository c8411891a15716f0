// The real window on four programmer units behind COM ports: the ports
// ROMBEX_TEST_UNIT_PORTS names (scripts/test-windows serves them from the
// Linux simulator as COM5..COM8). The window connects to them as
// `rombexzoz.exe --ports COM5,COM6,COM7,COM8` does, and "自动" clicked with
// BM_CLICK programs a chip on each unit. Skipped without the variable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/ChipSelectionForm.h"
#include "app/MainForm.h"
#include "app/PortSource.h"
#include "chips/ChipSelection.h"
#include "demo/DemoFirmware.h"
#include "image/IntelHex.h"
#include "kit/Clock.h"
#include "sim/Simulator.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"
#include "winview/MainWindow.h"
#include "winview/PumpWindow.h"

namespace {

using testing_support::PumpUntil;

TEST(WinViewOnUnits, AutoOnFourComPortsProgramsFourChips) {
    const char* ports = std::getenv("ROMBEX_TEST_UNIT_PORTS");
    if (!ports || !*ports) GTEST_SKIP() << "ROMBEX_TEST_UNIT_PORTS names no units' COM ports";

    testing_support::TempDir dir;
    testing_support::ScriptedUi ui;
    kit::EventQueue events;
    kit::SystemClock clock;
    // A firmware file of the units' version: start-up asks nothing.
    demo::WriteFirmwareIfAbsent(dir.folder() + app::kFirmwareFileName, sim::kDefaultVersion);
    app::MainForm form(app::MainFormEnv{ui, events, clock, dir.folder(), app::PortsMatching(events, ports)});
    winview::MainWindow window(form);
    window.show();
    const auto online = [&form] {
        int count = 0;
        for (protocol::Channel& channel : form.AllChannels()) count += channel.ChannelOnline ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(PumpUntil(
        window, [&] { return window.startupDone() && online() == 4; }, 30000))
        << online() << " units online";

    // The chip through its dialog's model, the image through the open button.
    const auto typed = chips::SelectTypedName("HC32F030K8TA");
    ASSERT_TRUE(typed);
    ui.modalScript.push_back([series = typed->seriesIndex](kit::DialogModel& dialog) {
        auto& selection = dynamic_cast<app::THC32xChipSelFm&>(dialog);
        EXPECT_TRUE(app::CommitTypedName(selection, "HC32F030K8TA", series));
        return selection.ModalResult;
    });
    SendMessageW(window.controlOf(form.Controls.Chip.DevButton), BM_CLICK, 0, 0);
    ASSERT_EQ(form.Controls.Chip.MCUNameEdit.text(), "HC32F030K8TA");
    std::vector<uint8_t> bytes(9000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 5) >> 3);
    const std::string path = dir.folder() + "image.hex";
    std::ofstream(path, std::ios::binary) << image::WriteIntelHex(bytes, 0, 0, bytes.size() - 1);
    ui.fileAnswers.push_back({true, path, 1});
    SendMessageW(window.controlOf(form.Controls.Buttons.SpdBtnOpen), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil(
        window, [&] { return !form.Controls.Log.ProductEdit.text().empty(); }, 5000));

    std::set<int> good, failed;
    const kit::Connection ended =
        form.Signals.Ended.connect([&](const protocol::Channel& channel, const protocol::OperationEnd& end) {
            (end.Failed ? failed : good).insert(channel.Number.Value());
        });
    SendMessageW(window.controlOf(form.Controls.Buttons.AutoSpdBtn), BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil(
        window, [&] { return good.size() + failed.size() == 4; }, 240000));
    EXPECT_EQ(good, (std::set<int>{1, 2, 3, 4}));
    EXPECT_TRUE(failed.empty());
    // Each chip recorded good under its own channel.
    ASSERT_TRUE(PumpUntil(
        window, [&] { return form.ChipRecords.Session().Total.Good == 4; }, 10000));
    for (const auto& channel : form.ChipRecords.Session().Channels) EXPECT_EQ(channel.Good, 1u);
}

}  // namespace
