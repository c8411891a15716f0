#pragma once
// The window's message loop, run by a test until a condition holds.
#include <windows.h>

#include <functional>

#include "winview/MainWindow.h"

namespace testing_support {

// Runs the window's message loop until the condition holds or ms have
// passed; false when the time ran out.
inline bool PumpUntil(winview::MainWindow& window, const std::function<bool()>& condition, DWORD ms = 2000) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (window.preTranslate(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition()) return true;
        if (GetTickCount() - start > ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

}  // namespace testing_support
