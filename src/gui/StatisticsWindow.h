#pragma once
// The production statistics window ("Else" -> "Production Statistics"):
// good, failed and yield per channel and in total, since start-up and from
// today's records, a bar per channel and the chips per hour of today,
// repainted as chips end.
#include <QDialog>

#include "app/MainForm.h"
#include "app/ProductionStats.h"

namespace gui {

class StatisticsWindow : public QDialog {
public:
    explicit StatisticsWindow(app::MainForm& form, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // Reads the figures again and repaints.
    void refresh();

    const app::ProductionFigures& session() const { return session_; }
    const app::ProductionFigures& today() const { return today_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    app::MainForm& form_;
    app::ProductionFigures session_;
    app::ProductionFigures today_;
};

}  // namespace gui
