#pragma once

#include "store/Dataset.h"
#include "widgets/DatasetModel.h"
#include "widgets/SortMarkers.h"

#include <QHash>
#include <QTableView>

#include <functional>

class FixedColumnsView;
class GridDelegate;
class GridFooter;
class GridHeader;
class QLineEdit;

// A list bound to a dataset: whole-row selection that follows the dataset's current row both ways and
// stays visible when the grid has no focus; titles that act as buttons and carry sort markers, in one or two
// levels, written across or turned; an optional footer row with texts and sums; boolean fields as check boxes;
// a callback that colours each painted cell; tips for texts that do not fit; leading columns that stay in place
// when the grid scrolls sideways. F3 on the current column acts as a click on its title, Ctrl+F3 as a Ctrl-click.
// Design widths are scaled with the grid's font (DesignScale).
//
// Editing: when the bound dataset isWritable() and columns are marked `editable`, the grid selects single cells and
// the current cell of an editable column is always in edit mode: the user just types (an Integer column takes
// digits only). A typed value is written (Dataset::setValueAt) when the current cell moves (arrow keys, clicks,
// setCurrentCell, the dataset's cursor moving), when the focus leaves the grid (not when the window is merely
// deactivated), or on commitEdit(); the cell check is asked first and may refuse it, and then the old value stays.
// A character or a paste that an Integer column cannot take sends inputRefused.
// Only existing rows are edited. In the editor, Enter, Up, Down, Page Up, Page Down and F3 (and Left/Right at the
// ends of the text) are sent on to the grid, so an event filter on the grid sees them as before; the grid itself
// answers Enter by writing the value and moving one row down. Escape first takes back the typing, then goes on to
// the window. Tab leaves the grid.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    enum class ColumnSizing
    {
        Fixed,
        Fill
    };
    // Asked for every painted data cell: recNo is 1 for the first row in the current order.
    using CellParams = std::function<void(int recNo, int column, QColor& background)>;
    // Asked with a typed value (null for an emptied cell) before it is written; false refuses it. recNo is 1 for the
    // first row in the current order (use it, not the dataset's cursor, which may already be on another row).
    using CellCheck = DatasetModel::CellCheck;

    explicit DataGrid(QWidget* parent = nullptr);

    void bind(Dataset* dataset, const QVector<GridColumn>& columns, ColumnSizing sizing = ColumnSizing::Fixed);
    Dataset* dataset() const { return m_dataset; }
    DatasetModel* datasetModel() const { return m_model; }
    GridHeader* titleHeader() const { return m_header; }
    void setRowBackground(const QColor& color);

    SortMarkers& sortMarkers() { return m_markers; }
    const SortMarkers& sortMarkers() const { return m_markers; }
    void setTitleStyle(const QColor& color, bool bold);
    // Titles in the palette's accent colour (navy on a light palette, a light blue on a dark one).
    void setAccentTitles(bool bold);
    // Fixed columns: the design widths were made for a smaller desktop font, so a column may be widened to show
    // its title whole. Off by default: some grids cut their titles on purpose and show them as tips.
    void setWidenToTitles(bool widen);
    // The width (frame and vertical scroll bar included) at which every title shows whole, and in a filling grid the
    // stretching column's sample too, or in a grid of fixed widths every column.
    int fittingWidth() const;

    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    // The footer row; a screen reader finds it as the grid's last child, after the cells.
    GridFooter* footer() const { return m_footer; }
    QString footerText(int column) const;
    // Replaces the footer text of a column whose footer is a text; an empty text gives the column's own back.
    void setFooterText(int column, const QString& text);

    void setCellParams(CellParams params);
    QColor cellBackground(int row, int column) const; // row 0-based

    // Which marker sorts descending, for what a screen reader hears with the titles (Down by default).
    void setDescendingMarker(SortMarker marker);
    // A title click by program (the F3 key): moves the column's sort marker and sends titleButtonClicked.
    void clickTitle(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // The first `count` columns stay in place when the grid scrolls sideways and are never edited.
    void setFixedColumns(int count);
    int fixedColumns() const { return m_fixedCount; }
    QTableView* fixedView() const;

    // Editing (see above).
    void setCellCheck(CellCheck check);
    bool isEditingGrid() const; // some column can be edited now
    bool isEditing() const;     // an editor is open on the current cell
    QLineEdit* editor() const;  // the open editor, or null
    // Writes what the open editor holds, through the cell check; the editor stays open. True when written, unchanged
    // or nothing was open; false when refused (the editor shows the old value again) or the store failed.
    bool commitEdit();
    // Moves the current cell (row 0-based, column as bound), writing the open editor first, and moves the dataset's
    // cursor with it; in an editing grid the new cell opens its editor when the grid has the focus.
    void setCurrentCell(int row, int column);
    int currentColumn() const { return currentIndex().column(); }
    // The grid or its open editor has the keyboard focus.
    bool hasKeyboardFocus() const;

signals:
    // A double-click anywhere in the grid's data area, on a row or not.
    void gridDoubleClicked();
    // A left click on a sortable title, sent after its sort marker has moved.
    void titleButtonClicked(int column);
    // A key or a paste that an Integer cell cannot take (a sign, a separator, a letter) was refused and the typing
    // taken back, so that the window can say what the cell takes.
    void inputRefused(int column);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    friend class GridDelegate;
    // From the delegate's filter on the open editor.
    bool editorKeyPress(QLineEdit* editor, QKeyEvent* event);
    bool refuseNonDigits(QLineEdit* editor, QKeyEvent* event);
    void editorFocusOut(QFocusEvent* event);
    void openEditor();
    void updateEditMode();
    void leaveGrid(bool forward);
    int scaledWidth(int column) const;
    int sampleWidth(int column) const;
    int leastWidth(int column) const;
    int fixedDesignWidth(int column) const;
    int fixedWidth() const;
    static void installAccessibility(); // DataGridAccessible.cpp

    void followDataset();
    void onDatasetChanged(Dataset::Change change);
    void onCurrentRowChanged(const QModelIndex& current);
    void onTitleClicked(int column, Qt::KeyboardModifiers modifiers);
    void setDesignWidths();
    void setBoldTitles(bool bold);
    void fitColumns();
    void updateFooter();
    void placeFooter();

    Dataset* m_dataset = nullptr;
    DatasetModel* m_model = nullptr;
    GridHeader* m_header = nullptr;
    GridFooter* m_footer = nullptr;
    GridDelegate* m_delegate = nullptr;
    FixedColumnsView* m_fixedView = nullptr;
    SortMarkers m_markers;
    SortMarker m_descending = SortMarker::Down;
    CellParams m_cellParams;
    CellCheck m_check;
    int m_fixedCount = 0;
    double m_scale = 1.0;
    ColumnSizing m_sizing = ColumnSizing::Fixed;
    bool m_footerVisible = false;
    QHash<int, QString> m_footerTexts;
    bool m_widenToTitles = false;
    bool m_syncing = false;
};
