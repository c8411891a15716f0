// The boxes while the production view is the active face: success and
// information boxes become notices; errors, questions and dialogs still
// reach the real Ui.
#include <gtest/gtest.h>

#include "app/ProductionUi.h"
#include "support/ScriptedUi.h"

namespace {

using testing_support::ScriptedUi;

// ProductionUi forwards information and message boxes to the inner Ui until
// setProductionActive(true). From then on it emits them on Noticed instead, and setting it false
// forwards them again.
TEST(ProductionUi, BoxesPassThroughUntilTheProductionFaceIsActive) {
    ScriptedUi inner;
    app::ProductionUi ui(inner);
    std::vector<std::string> notices;
    kit::Connection noticed = ui.Noticed.connect([&](const std::string& text) { notices.push_back(text); });

    ui.showInformation("Download done");
    ui.showMessage("Saved");
    EXPECT_EQ(inner.texts("information"), std::vector<std::string>{"Download done"});
    EXPECT_EQ(inner.texts("message"), std::vector<std::string>{"Saved"});
    EXPECT_TRUE(notices.empty());

    ui.setProductionActive(true);
    ui.showInformation("Download done");
    ui.showMessage("Saved");
    EXPECT_EQ(notices, (std::vector<std::string>{"Download done", "Saved"}));
    // The inner Ui still holds only the first pair of boxes.
    EXPECT_EQ(inner.texts("information").size(), 1u);
    EXPECT_EQ(inner.texts("message").size(), 1u);

    // What needs the operator still asks, whatever the face.
    ui.showError("Cannot write the records");
    inner.yesNoAnswers.push_back(true);
    EXPECT_TRUE(ui.askYesNo("Abort?"));
    inner.yesAbortAnswers.push_back(false);
    EXPECT_FALSE(ui.askYesAbort("Mismatch"));
    ui.playSound(kit::Sound::Fail);
    EXPECT_EQ(inner.texts("error").size(), 1u);
    EXPECT_EQ(inner.texts("yesno"), std::vector<std::string>{"Abort?"});
    EXPECT_EQ(inner.sounds, std::vector<kit::Sound>{kit::Sound::Fail});
    // Errors, questions and sounds reach the inner Ui and add no notice.
    EXPECT_EQ(notices.size(), 2u);

    ui.setProductionActive(false);
    ui.showInformation("Back");
    EXPECT_EQ(inner.texts("information").size(), 2u);
}

TEST(ProductionUi, TheDefaultSoundIsTheBeep) {
    struct BeepOnly : ScriptedUi {
        // Calls the base kit::Ui::playSound instead of ScriptedUi's recording override, so the
        // default behaviour is what runs.
        void playSound(kit::Sound sound) override { kit::Ui::playSound(sound); }
    } inner;
    inner.playSound(kit::Sound::Pass);
    // Under the default, the pass sound ends in one beep.
    EXPECT_EQ(inner.beeps, 1);
}

}  // namespace
