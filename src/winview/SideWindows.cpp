/*
 * Holds the statistics and production windows and makes each one lazily. The form's ShowStatistics
 * and ShowProduction hooks call in here.
 */
#include "winview/SideWindows.h"

namespace winview {

SideWindows::SideWindows(app::MainForm& form, app::ProductionUi* faces, HWND owner)
    : form_(form), faces_(faces), owner_(owner) {
    form.ShowStatistics = [this] { showStatistics(); };
    form.ShowProduction = [this] { showProduction(); };
}

SideWindows::~SideWindows() {
    // The hooks are cleared first, so the form cannot call into this object while it is being torn
    // down.
    form_.ShowStatistics = nullptr;
    form_.ShowProduction = nullptr;
    production_.reset();
    statistics_.reset();  // before the form's recorder loses its listener
}

StatisticsWindow& SideWindows::showStatistics() {
    if (!statistics_) statistics_ = std::make_unique<StatisticsWindow>(form_, owner_);
    // Statistics are read again on every open. The production view only shows itself.
    statistics_->refresh();
    statistics_->show();
    return *statistics_;
}

ProductionWindow& SideWindows::showProduction() {
    if (!production_) production_ = std::make_unique<ProductionWindow>(form_, faces_, owner_);
    production_->show();
    return *production_;
}

}  // namespace winview
