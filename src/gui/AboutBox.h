#pragma once
// The about box: product line, version, a picture and OK.
#include <QDialog>

namespace gui {

inline constexpr const char* kProductLine = "Rombex200ZOZ Flash MCU Programmer";
inline constexpr const char* kVersionLine = "Version V4.3";

class AboutBox : public QDialog {
public:
    explicit AboutBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace gui
