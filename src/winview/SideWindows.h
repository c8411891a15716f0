#pragma once
// The windows beside the main window: the production statistics and the
// production view. Made when the form first asks for them (its "Production
// Statistics" item, "Production View" / F6), kept until this goes, which
// must be before the main window and the form.
#include <memory>

#include "app/MainForm.h"
#include "app/ProductionUi.h"
#include "winview/ProductionWindow.h"
#include "winview/StatisticsWindow.h"

namespace winview {

class SideWindows {
public:
    // faces: the Ui the form was given when it is the production face's
    // decorator, else null; owner: the main window.
    SideWindows(app::MainForm& form, app::ProductionUi* faces, HWND owner);
    ~SideWindows();
    SideWindows(const SideWindows&) = delete;
    SideWindows& operator=(const SideWindows&) = delete;

    // Open (made if need be) and in front.
    StatisticsWindow& showStatistics();
    ProductionWindow& showProduction();

    StatisticsWindow* statistics() { return statistics_.get(); }
    ProductionWindow* production() { return production_.get(); }

private:
    app::MainForm& form_;
    app::ProductionUi* faces_;
    HWND owner_;
    std::unique_ptr<ProductionWindow> production_;
    std::unique_ptr<StatisticsWindow> statistics_;
};

}  // namespace winview
