#pragma once
// The program's font: a CJK sans face at 9 points, so the Chinese texts show
// on every machine that has one of the listed faces.
class QApplication;

namespace gui {

void UseHouseFont(QApplication& application);

}  // namespace gui
