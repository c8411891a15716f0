#pragma once
// Plays the UI thread without a view, as the command line and the
// end-to-end tests do: runs the posted events and calls Timer1Timer every
// 10 ms until a condition holds or the time is up.
#include <chrono>
#include <functional>

#include "app/MainForm.h"

namespace app {

inline constexpr std::chrono::milliseconds kTimer1Interval{10};

// Returns whether done() came true in time.
bool RunHeadless(MainForm& form, const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace app
