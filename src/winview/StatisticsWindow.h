#pragma once
// The production statistics window ("Else" -> "Production Statistics"):
// good, failed and yield per channel and in total, since start-up and from
// today's records, a bar per channel and the chips per hour of today,
// repainted as chips end. Drawn with GDI, double-buffered.
#include "app/MainForm.h"
#include "app/ProductionStats.h"
#include "winview/Win32.h"

namespace winview {

class StatisticsWindow {
public:
    static constexpr const wchar_t* kClass = L"RombexStatistics";

    StatisticsWindow(app::MainForm& form, HWND owner);
    ~StatisticsWindow();
    StatisticsWindow(const StatisticsWindow&) = delete;
    StatisticsWindow& operator=(const StatisticsWindow&) = delete;

    HWND handle() const { return window_; }
    // Reads the figures again and repaints.
    void refresh();
    // Shows the window (centred on its owner the first time) on top.
    void show();

    const app::ProductionFigures& session() const { return session_; }
    const app::ProductionFigures& today() const { return today_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // Draws the figures into dc in the 96-DPI layout.
    void paint(HDC dc) const;

    app::MainForm& form_;
    HWND owner_;
    HWND window_ = nullptr;
    bool placed_ = false;
    app::ProductionFigures session_;
    app::ProductionFigures today_;
};

}  // namespace winview
