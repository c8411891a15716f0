#pragma once
// The menus' shortcut texts ("F3", "Ctrl+F2", "Esc") as Win32 accelerators.
#include <optional>
#include <string_view>

#include "winview/Win32.h"

namespace winview {

// The accelerator of a portable key name, for the command; none when the
// text names no key this knows.
std::optional<ACCEL> ParseShortcut(std::string_view text, WORD command);

}  // namespace winview
