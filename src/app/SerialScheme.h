#pragma once
// The serial scheme as the window holds it: the controls under "序列号设置"
// (MainForm::CurrentScheme, ApplyScheme) and what has no control, kept
// beside them (SerialSchemeExtras). One start is SNEdit1 with SNEdit2..4
// left empty; four starts are all four edits.
#include <cstdint>
#include <optional>
#include <string>

namespace app {

// The parts of a scheme without a control of their own.
struct SerialSchemeExtras {
    std::string Series;  // empty: the job's name
    std::optional<uint32_t> Last;
    std::string ListFile;
    bool Secret = false;
    bool Plant = false;
};

}  // namespace app
