#pragma once
// A table model over a hex grid: cells are asked for on demand, so the view
// produces text only for the rows it paints and a 4 MB image opens at once.
#include <QAbstractTableModel>

#include "kit/Controls.h"

namespace gui {

class HexTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    HexTableModel(kit::Grid& grid, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The grid changed: a new shape resets the view, otherwise the shown
    // rows are repainted.
    void gridChanged();

private:
    kit::Grid& grid_;
    int rows_ = 0;  // body rows (the grid's row 0 is the header)
    int columns_ = 0;
};

}  // namespace gui
