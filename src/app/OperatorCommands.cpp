// The production commands of the button bar and the "&Command" menu: each
// checks its preconditions, collects the configuration and starts the same
// operation on every online, idle channel.
#include "app/MainForm.h"

namespace app {

namespace {

constexpr const char* kSeparatorLine = "...........................................";

}  // namespace

void MainForm::AutoSpdBtnClick() {
    AppendPlain(kSeparatorLine);
    ViewPageCtrl.setActivePage(ChipSett);
    if (!State.Image.ChipSelected) {
        env_.ui.showInformation("请选择并确认芯片型号！");
        return;
    }
    if (!State.Image.ImageLoaded) {
        env_.ui.showInformation("请加载目标文件！");
        return;
    }
    // Not yet: CollectConfig, then start the automatic sequence on every online, idle channel.
}

}  // namespace app
