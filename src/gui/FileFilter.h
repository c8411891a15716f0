#pragma once
// The file dialogs' filter texts come as "Name|*.ext;*.ext2|Name|*.x|...";
// Qt wants one "Name (*.ext *.ext2)" entry per pair.
#include <QString>
#include <QStringList>
#include <string>

namespace gui {

QStringList QtNameFilters(const std::string& filter);

}  // namespace gui
