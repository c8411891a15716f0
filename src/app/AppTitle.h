#pragma once
// The program's names as the operator sees them.

namespace app {

// The caption of the program's simple message and error boxes.
inline constexpr const char* kAppTitle = "Rombex200DUZ";
// The main window's caption.
inline constexpr const char* kMainCaption = "Rombex200ZOZ Programmer Wizard";

}  // namespace app
