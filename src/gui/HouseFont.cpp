#include "gui/HouseFont.h"

#include <QApplication>
#include <QFont>

namespace gui {

// Gives the whole application a 9-point font that tries the listed CJK faces in order, then its
// previous family.
void UseHouseFont(QApplication& application) {
    QFont font = application.font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("SimSun"), font.family()});
    font.setPointSize(9);
    application.setFont(font);
}

}  // namespace gui
