/*
 * Presents a kit::Grid to a QTableView as a table model: the grid's row 0 becomes the horizontal
 * header and the remaining rows the body, read cell by cell only when the view asks. The binding
 * makes the model a child of the view and fixes the font and sizes. On each grid notification it
 * calls gridChanged, which resets the model when the shape changed and otherwise marks every cell
 * changed, then copies the column widths from the grid.
 */
#include "gui/HexTableModel.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QTableView>

#include "gui/Binder.h"
#include "gui/Observe.h"

namespace gui {

// A grid of 1 row, which is only the header, gives 0 body rows, and an empty grid also gives 0.
HexTableModel::HexTableModel(kit::Grid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), rows_(std::max(0, grid.rowCount() - 1)), columns_(grid.columnCount()) {}

int HexTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int HexTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant HexTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_ || index.column() >= columns_) return {};
    // Body row r is read from grid row r + 1, past the header.
    return qs(grid_.cell(index.row() + 1, index.column()));
}

QVariant HexTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= columns_) return {};
    return qs(grid_.headerCell(section));
}

void HexTableModel::gridChanged() {
    const int rows = std::max(0, grid_.rowCount() - 1);
    const int columns = grid_.columnCount();
    // A new row or column count needs a reset, since the view caches the shape. Otherwise the
    // whole range is marked changed, which is skipped when empty because index(-1, -1) would be
    // invalid.
    if (rows != rows_ || columns != columns_) {
        beginResetModel();
        rows_ = rows;
        columns_ = columns;
        endResetModel();
    } else if (rows_ > 0 && columns_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1), {Qt::DisplayRole});
    }
    // The header is reported changed every time. With no columns the range is 0 to 0.
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columns_ - 1));
}

void Binder::bind(QTableView* w, kit::Grid& m) {
    auto* model = new HexTableModel(m, w);
    w->setModel(model);
    w->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    w->verticalHeader()->hide();
    w->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's line height plus 4 pixels.
    w->verticalHeader()->setDefaultSectionSize(w->fontMetrics().height() + 4);
    w->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    w->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    w->setWordWrap(false);
    observe(w, m, [w, &m, model] {
        model->gridChanged();
        for (int c = 0; c < m.columnCount(); ++c)
            if (w->columnWidth(c) != m.columnWidth(c)) w->setColumnWidth(c, m.columnWidth(c));
        showCommon(w, m);
    });
}

}  // namespace gui
