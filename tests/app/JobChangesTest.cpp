// Changing the job while a channel works: loading an object or project file
// and choosing a chip are refused with a box that says to wait, and change
// nothing; once the channels are idle the same commands work again.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "FormWithPorts.h"
#include "chips/Catalogue.h"
#include "image/IntelHex.h"
#include "image/ProjectFile.h"

namespace {

// Checks that a busy channel blocks every way of changing the job. A chip is chosen through a
// scripted modal dialog and a first hex file is loaded; then channel 3 is marked busy, and each
// load path and the chip button must show one error with the wait message while file dialogs,
// modal boxes, the Flash buffer, checksum, loaded flag, chip name and product text stay as
// recorded. Clearing the busy flag lets the second file load. kChip is the chip that the scripted
// selection commits.
constexpr const char* kChip = "HC32F190FCUA";

void ChooseChip(testing_support::FormWithPorts& f) {
    // The script runs when the chip button opens its modal dialog: it commits kChip with its
    // default series and returns the dialog's result.
    f.ui.modalScript.push_back([](kit::DialogModel& dialog) {
        auto& selection = dynamic_cast<app::THC32xChipSelFm&>(dialog);
        EXPECT_TRUE(app::CommitTypedName(selection, kChip, chips::DefaultSeriesIndex(kChip)));
        return selection.ModalResult;
    });
    f.form->Controls.Chip.DevButton.click();
}

std::string WriteHex(testing_support::FormWithPorts& f, const std::string& name, uint8_t value) {
    const std::string path = (f.dir.path() / name).string();
    // Writes 0x40 bytes, all equal to value, as Intel HEX over addresses 0 to 0x3F, so the first
    // Flash byte shows which file was loaded.
    std::ofstream(path, std::ios::binary) << image::WriteIntelHex(std::vector<uint8_t>(0x40, value), 0, 0, 0x3F);
    return path;
}

}  // namespace

TEST(JobChanges, LoadsAndTheChipChoiceAreRefusedWhileAChannelIsBusy) {
    testing_support::FormWithPorts f;
    app::MainForm& form = *f.form;
    ChooseChip(f);
    // The queued answer is taken by the open dialog that the next button press asks for.
    f.ui.fileAnswers.push_back({true, WriteHex(f, "first.hex", 0x11), 1});
    form.Controls.Buttons.SpdBtnOpen.click();
    const std::string second = WriteHex(f, "second.hex", 0x22);

    f.Channel(3).Op.ChannelBusy = true;  // as an operation on channel 3 leaves it until it ends
    // Values recorded before the refused presses; each row is compared against them.
    const auto flash = form.State.Buffers.Flash;
    const image::ImageState state = form.State.Image;
    const std::string chip = form.State.ChipName;
    const std::string product = form.Controls.Log.ProductEdit.text();
    // Counts of file dialogs and modal boxes so far; a refused press must open neither.
    const size_t dialogs = f.ui.fileRequests.size();
    const size_t modals = f.ui.texts("modal").size();

    struct Row {
        const char* label;
        std::function<void()> press;
    };
    const Row rows[] = {
        {"load object file", [&] { form.Controls.Buttons.SpdBtnOpen.click(); }},
        {"load more", [&] { form.Controls.Buttons.SpdBtnLoadMore.click(); }},
        {"load project", [&] { form.Controls.Buttons.SpdBtnLdPrj.click(); }},
        {"choose chip", [&] { form.Controls.Chip.DevButton.click(); }},
        {"object file without the dialog", [&] { EXPECT_FALSE(form.LoadObjectFile(second)); }},
        {"project without the dialog", [&] { EXPECT_EQ(form.LoadProjectFile(second), image::kProjectRefused); }},
    };
    for (const Row& row : rows) {
        const size_t errors = f.ui.texts("error").size();
        // Each press must add exactly one error box, counted against the errors before it.
        row.press();
        const auto shown = f.ui.texts("error");
        ASSERT_EQ(shown.size(), errors + 1) << row.label;
        EXPECT_NE(shown.back().find("Wait until every channel has ended"), std::string::npos) << shown.back();
        EXPECT_EQ(f.ui.fileRequests.size(), dialogs) << row.label;
        EXPECT_EQ(f.ui.texts("modal").size(), modals) << row.label;
        EXPECT_EQ(form.State.Buffers.Flash, flash) << row.label;
        EXPECT_EQ(form.State.Image.FlashSum, state.FlashSum) << row.label;
        EXPECT_EQ(form.State.Image.ImageLoaded, state.ImageLoaded) << row.label;
        EXPECT_EQ(form.State.ChipName, chip) << row.label;
        EXPECT_EQ(form.Controls.Log.ProductEdit.text(), product) << row.label;
    }

    f.Channel(3).Op.ChannelBusy = false;
    // With every channel idle, the same button loads second.hex: Flash byte 0 becomes 0x22 and the
    // file name becomes the product text.
    f.ui.fileAnswers.push_back({true, second, 1});
    form.Controls.Buttons.SpdBtnOpen.click();
    EXPECT_EQ(form.State.Buffers.Flash[0], 0x22);
    EXPECT_EQ(form.Controls.Log.ProductEdit.text(), "second.hex");
}
