// What a screen reader gets of a DataGrid: a table of its titles and cells, as Qt offers every table view, and the
// footer row after the cells, so that the sums under the list are part of the list.

#include "widgets/AccessibleFactory.h"
#include "widgets/DataGrid.h"
#include "widgets/GridFooter.h"
#include "widgets/TableAccessible.h"

#include <QHeaderView>
#include <QPointer>

namespace {

// One place of the table: a data cell, a title (row -1) or a row header (column -1; the grid hides them). It holds
// its place, not a text, so it stays right while the rows are read again.
class GridCellAccessible : public TableCellAccessible
{
public:
    // Holds only the grid and a place, so the object answers for whatever the model shows there
    // now; -1 in the row marks a title, -1 in the column a row header.
    GridCellAccessible(DataGrid* grid, int row, int column) : m_grid(grid), m_row(row), m_column(column) {}

    int row() const { return m_row; }
    int column() const { return m_column; }
    const DataGrid* grid() const { return m_grid; }

    // Bounds are checked against the model's current counts, so a cell left past the end after
    // rows are removed turns invalid; -1 passes both checks, and a destroyed grid makes the
    // pointer null and every place invalid.
    bool isValid() const override
    {
        const QAbstractItemModel* model = m_grid ? m_grid->model() : nullptr;
        return model && m_row < model->rowCount() && m_column < model->columnCount();
    }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }

    // A title's name comes from the horizontal header, a row header's from the vertical one, and a
    // data cell's from the accessible text, with the display text used when that is empty; the
    // corner place (-1,-1) has no text.
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (m_row < 0 && m_column < 0))
            return {};
        const QAbstractItemModel* model = m_grid->model();
        if (t == QAccessible::Name) {
            if (m_row < 0)
                return headerText(model, m_column, Qt::Horizontal);
            if (m_column < 0)
                return headerText(model, m_row, Qt::Vertical);
            const QModelIndex index = model->index(m_row, m_column);
            const QString text = index.data(Qt::AccessibleTextRole).toString();
            return text.isEmpty() ? index.data(Qt::DisplayRole).toString() : text;
        }
        if (t == QAccessible::Description && m_row >= 0 && m_column >= 0)
            return model->index(m_row, m_column).data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    // Global screen rectangle, empty for row headers, hidden columns, titles under a hidden header
    // and cells scrolled out of the viewport; state() reads an empty rectangle as invisible and
    // offscreen.
    QRect rect() const override
    {
        if (!isValid() || m_column < 0 || m_grid->isColumnHidden(m_column))
            return {};
        if (m_row < 0) {
            const QHeaderView* header = m_grid->horizontalHeader();
            if (header->isHidden())
                return {};
            const QPoint topLeft =
                header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(m_column), 0));
            return QRect(topLeft, QSize(header->sectionSize(m_column), header->height()));
        }
        // visualRect is in viewport coordinates and can lie outside the viewport while the grid is
        // scrolled, so only a cell touching it gets a rectangle.
        const QRect local = m_grid->visualRect(m_grid->model()->index(m_row, m_column));
        if (!local.intersects(m_grid->viewport()->rect()))
            return {};
        return QRect(m_grid->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        if (m_row < 0)
            return m_column < 0 ? QAccessible::Pane : QAccessible::ColumnHeader;
        return m_column < 0 ? QAccessible::RowHeader : QAccessible::Cell;
    }
    // Titles and row headers report only visibility; data cells add selection, focus, check state
    // and read-only from the model's flags, and count as focused only while the grid holds the
    // keyboard focus and they are the current index.
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.invisible = rect().isNull();
        state.offscreen = state.invisible;
        if (m_row < 0 || m_column < 0)
            return state;
        const QModelIndex index = m_grid->model()->index(m_row, m_column);
        state.selectable = true;
        state.focusable = true;
        state.selected = isSelected();
        state.focused = m_grid->hasKeyboardFocus() && m_grid->currentIndex() == index;
        const QVariant check = index.data(Qt::CheckStateRole);
        if (check.isValid()) {
            state.checkable = true;
            // Only Qt::Checked counts as checked; a partly checked value is checkable but
            // unchecked.
            state.checked = check.toInt() == Qt::Checked;
        }
        state.readOnly = !(index.flags() & Qt::ItemIsEditable);
        return state;
    }
    // Only data cells offer the table-cell interface; titles and row headers return null for every
    // type.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        const bool body = m_row >= 0 && m_column >= 0;
        return body && type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                               : nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && m_grid->selectionModel() &&
               m_grid->selectionModel()->isSelected(m_grid->model()->index(m_row, m_column));
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    QAccessibleInterface* table() const override { return parent(); }

    // Shared with columnDescription so a title's name and the table's column description agree:
    // the accessible text first, the display text when it is empty.
    static QString headerText(const QAbstractItemModel* model, int section, Qt::Orientation orientation)
    {
        const QString text = model->headerData(section, orientation, Qt::AccessibleTextRole).toString();
        return text.isEmpty() ? model->headerData(section, orientation, Qt::DisplayRole).toString() : text;
    }

private:
    // Guarded pointer: null once the grid is destroyed, which isValid reports as invalid.
    QPointer<DataGrid> m_grid;
    int m_row;
    int m_column;
};

// The grid as a table. Its children are laid out as QTableView counts them in its focus and selection notices: row
// by row, the titles first, each row led by its (hidden) row header; the footer row, when shown, comes last.
class DataGridAccessible : public TableAccessible
{
public:
    explicit DataGridAccessible(DataGrid* grid) : TableAccessible(grid) {}

    // With 2 rows and 3 columns: (2+1)*(3+1) = 12 places, numbered 0 to 11, and a shown footer is
    // child 12, so 13 in all.
    int childCount() const override { return cellCount() + (footerShown() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (index == cellCount())
            return QAccessible::queryAccessibleInterface(grid()->footer());
        // Each row of places is one wider than the model for its leading row header. With 3
        // columns the width is 4: index 0 gives (-1,-1), the corner; index 4 gives (0,-1), a row
        // header; index 5 gives (0,0), the first cell.
        const int width = columnCount() + 1;
        return cellInterface(index / width - 1, index % width - 1);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (footerShown() && child->object() == grid()->footer())
            return cellCount();
        const auto* cell = dynamic_cast<const GridCellAccessible*>(child);
        if (!cell || cell->grid() != grid() || !cell->isValid())
            return -1;
        // The inverse of child(): cell (0,0) with 3 columns gives 1*4 + 0 + 1 = 5. Cells of
        // another grid or past the model's end get -1.
        return (cell->row() + 1) * (columnCount() + 1) + cell->column() + 1;
    }
    // Tried in the order footer, visible header, cells, all from one global point; a point on the
    // header past its last section, or on no cell, yields null.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint global(x, y);
        GridFooter* footer = grid()->footer();
        if (footerShown() && footer->rect().contains(footer->mapFromGlobal(global)))
            return QAccessible::queryAccessibleInterface(footer);
        const QHeaderView* header = grid()->horizontalHeader();
        const QPoint onHeader = header->viewport()->mapFromGlobal(global);
        if (header->isVisible() && header->viewport()->rect().contains(onHeader)) {
            const int column = header->logicalIndexAt(onHeader);
            return column < 0 ? nullptr : cellInterface(-1, column);
        }
        const QModelIndex index = grid()->indexAt(grid()->viewport()->mapFromGlobal(global));
        return index.isValid() ? cellInterface(index.row(), index.column()) : nullptr;
    }
    // No focus child while the grid lacks keyboard focus or has no current cell, as with the
    // cells' focused state.
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = grid()->currentIndex();
        if (!grid()->hasKeyboardFocus() || !current.isValid())
            return nullptr;
        return cellInterface(current.row(), current.column());
    }

    // Only data cells are reachable here; titles and row headers come through child() or
    // columnHeaderCells().
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return cellInterface(row, column);
    }
    int selectedCellCount() const override { return int(selectedIndexes().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : selectedIndexes())
            cells.append(cellInterface(index.row(), index.column()));
        return cells;
    }
    QString columnDescription(int column) const override
    {
        return model() ? GridCellAccessible::headerText(model(), column, Qt::Horizontal) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return model() ? model()->columnCount() : 0; }
    int rowCount() const override { return model() ? model()->rowCount() : 0; }
    // selectedRows() lists only rows whose every column is selected, so in an editing grid, which
    // selects single cells, one selected cell does not count its row.
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (grid()->selectionModel()) {
            for (const QModelIndex& index : grid()->selectionModel()->selectedRows())
                rows.append(index.row());
        }
        return rows;
    }
    bool isRowSelected(int row) const override
    {
        return grid()->selectionModel() && grid()->selectionModel()->isRowSelected(row, QModelIndex());
    }
    // Selecting a row moves the grid's current row, as the keys do; nothing is ever unselected.
    bool selectRow(int row) override
    {
        if (row < 0 || row >= rowCount())
            return false;
        // A negative current column gives column 0; setCurrentCell clears the old selection, so
        // the chosen row replaces any other.
        grid()->setCurrentCell(row, qMax(0, grid()->currentColumn()));
        return true;
    }

    // The place is shifted by one before the lookup so the title row and row-header column, both
    // -1, become 0; the lambda builds a GridCellAccessible for the place.
    QAccessibleInterface* cellInterface(int row, int column) const
    {
        return cachedCell(row + 1, column + 1, [&] { return new GridCellAccessible(grid(), row, column); });
    }

private:
    DataGrid* grid() const { return static_cast<DataGrid*>(widget()); }
    const QAbstractItemModel* model() const { return grid()->model(); }
    int cellCount() const { return (rowCount() + 1) * (columnCount() + 1); }
    // The footer row is counted only while the grid shows it and has one.
    bool footerShown() const { return grid()->isFooterVisible() && grid()->footer(); }
    QModelIndexList selectedIndexes() const
    {
        return grid()->selectionModel() ? grid()->selectionModel()->selectedIndexes() : QModelIndexList();
    }
};

QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const
{
    // The title cell is taken from the grid's own interface so it is the same object child() hands
    // out; titles themselves get no header cell.
    auto* table = dynamic_cast<DataGridAccessible*>(parent());
    if (!table || !isValid() || m_row < 0)
        return {};
    return {table->cellInterface(-1, m_column)};
}

} // namespace

// Registers DataGridAccessible as the interface built for a DataGrid through AccessibleFactory.
void DataGrid::installAccessibility()
{
    AccessibleFactory::install<DataGrid, DataGridAccessible>();
}
