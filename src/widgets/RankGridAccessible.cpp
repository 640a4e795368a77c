// What a screen reader gets of the rank matrix: the grid paints its cells itself, so it offers them as a table.

#include "widgets/AccessibleFactory.h"
#include "widgets/RankGrid.h"
#include "widgets/TableAccessible.h"

#include <QAccessible>
#include <QPointer>

namespace {

// What a screen reader gets for one cell: a body cell, a column header (the fixed row) or a row header (the fixed
// column). It holds its place in the grid, not a text, so it stays right while the grid is filled.
class RankGridCellAccessible : public TableCellAccessible
{
public:
    RankGridCellAccessible(RankGrid* grid, int col, int row) : m_grid(grid), m_col(col), m_row(row) {}

    int col() const { return m_col; }
    int row() const { return m_row; }
    const RankGrid* grid() const { return m_grid; }

    bool isValid() const override { return m_grid && m_col < m_grid->colCount() && m_row < m_grid->rowCount(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    // A cell with a tip (several members on it) is read by its tip, which names them all, unless the grid's owner
    // names its cells.
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_grid->cellAccessibleName(m_col, m_row);
        return t == QAccessible::Description ? m_grid->cellToolTip(m_col, m_row) : QString();
    }
    QRect rect() const override
    {
        if (!isValid() || !m_grid->isCellVisible(m_col, m_row))
            return {};
        const QRect local = m_grid->cellRect(m_col, m_row);
        return QRect(m_grid->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        if (m_row == 0)
            return QAccessible::ColumnHeader;
        return m_col == 0 ? QAccessible::RowHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        if (!m_grid->isCellVisible(m_col, m_row)) {
            state.invisible = true;
            state.offscreen = true;
        }
        if (m_col > 0 && m_row > 0) {
            state.selectable = true;
            state.focusable = true;
            state.selected = isSelected();
            state.focused = state.selected && m_grid->hasFocus();
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && m_col > 0 && m_row > 0 && m_col == m_grid->selectedCol() && m_row == m_grid->selectedRow();
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return headerCell(m_row > 0, m_col, 0); }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return headerCell(m_col > 0, 0, m_row); }
    // Body coordinates: a header cell is -1 on its fixed axis.
    int columnIndex() const override { return m_col - 1; }
    int rowIndex() const override { return m_row - 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QList<QAccessibleInterface*> headerCell(bool has, int col, int row) const;

    QPointer<RankGrid> m_grid;
    int m_col;
    int m_row;
};

// The grid as a table. Its children are all the cells, fixed ones included, row by row, as Qt's own tables list
// their headers among the children; the table's rows and columns are the body's.
class RankGridAccessible : public TableAccessible
{
public:
    explicit RankGridAccessible(RankGrid* grid) : TableAccessible(grid) {}

    int childCount() const override { return grid()->colCount() * grid()->rowCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return cellInterface(index % grid()->colCount(), index / grid()->colCount());
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* cell = dynamic_cast<const RankGridCellAccessible*>(child);
        if (!cell || cell->grid() != grid() || !cell->isValid())
            return -1;
        return cell->row() * grid()->colCount() + cell->col();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint cell = grid()->cellAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
        return cell.x() < 0 ? nullptr : cellInterface(cell.x(), cell.y());
    }
    QAccessibleInterface* focusChild() const override { return grid()->hasFocus() ? selectedCell() : nullptr; }

    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return cellInterface(column + 1, row + 1);
    }
    int selectedCellCount() const override { return selectedCell() ? 1 : 0; }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QAccessibleInterface* cell = selectedCell();
        return cell ? QList<QAccessibleInterface*>{cell} : QList<QAccessibleInterface*>{};
    }
    QString columnDescription(int column) const override { return grid()->cell(column + 1, 0); }
    QString rowDescription(int row) const override { return grid()->cell(0, row + 1); }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return grid()->colCount() - 1; }
    int rowCount() const override { return grid()->rowCount() - 1; }
    QList<int> selectedRows() const override { return {}; }
    bool isRowSelected(int) const override { return false; }
    // One cell is selected, never a whole row or column.
    bool selectRow(int) override { return false; }

    QAccessibleInterface* cellInterface(int col, int row) const
    {
        return cachedCell(col, row, [&] { return new RankGridCellAccessible(grid(), col, row); });
    }

private:
    RankGrid* grid() const { return static_cast<RankGrid*>(widget()); }
    QAccessibleInterface* selectedCell() const
    {
        const int col = grid()->selectedCol();
        const int row = grid()->selectedRow();
        if (col < 1 || row < 1 || col >= grid()->colCount() || row >= grid()->rowCount())
            return nullptr;
        return cellInterface(col, row);
    }
};

QList<QAccessibleInterface*> RankGridCellAccessible::headerCell(bool has, int col, int row) const
{
    if (!has || !isValid())
        return {};
    auto* table = dynamic_cast<RankGridAccessible*>(parent());
    return table ? QList<QAccessibleInterface*>{table->cellInterface(col, row)} : QList<QAccessibleInterface*>{};
}

} // namespace

void RankGrid::installAccessibility()
{
    AccessibleFactory::install<RankGrid, RankGridAccessible>();
}
