#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

// A read-only grid of text cells for the rank matrix of the results window, like a classic string grid: row 0 and
// column 0 are fixed (the members' numbers) and stay in view while the body scrolls by whole cells in both
// directions. The counts include the fixed row and column, so n members take (n + 1) × (n + 1) cells.
//
// Cells are addressed column first, then row. One body cell is selected; the user moves it with a click or the
// keys (arrows, Home/End in the row, Ctrl+Home/Ctrl+End to the corners, PgUp/PgDn by a page); it never lands on
// a fixed cell.
//
// Painting: for every visible cell the draw handler, when set, paints the whole cell inside `rect` — its
// background and its text (the painter is clipped to the cell and restored afterwards). Without one, the grid
// paints fixed cells on the button colour, the selected cell in the highlight colour and the rest on the base
// colour, with the text centred. The grid draws the grid lines after the cells, and a focus frame on the
// selected cell while it has the keyboard focus.
//
// A screen reader sees a table of the body cells (rowCount() - 1 rows, colCount() - 1 columns) whose column and
// row headers are the fixed row's and column's cells.
class RankGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using DrawCellHandler =
        std::function<void(QPainter& painter, int col, int row, const QRect& rect, bool selected, bool fixed)>;

    explicit RankGrid(QWidget* parent = nullptr);

    int colCount() const { return m_colCount; }
    int rowCount() const { return m_rowCount; }
    // At least 1 each; the texts of the cells that remain are kept. The selection moves inside the grid.
    void setColCount(int count);
    void setRowCount(int count);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    // Empties every cell outside the fixed row and column, their tips included.
    void clearBody();
    // A tip for a cell, shown when the pointer rests on it and read by a screen reader with the cell; for a cell
    // whose text cannot say it all (several members on one cell).
    QString cellToolTip(int col, int row) const;
    void setCellToolTip(int col, int row, const QString& text);

    // The size of one cell without its grid line, in pixels. By default 20 × 20 design pixels scaled to the font,
    // and never too small for a bold two-digit number; a size set here stays as set.
    QSize cellSize() const { return m_cellSize; }
    void setCellSize(const QSize& size);

    // 0, 0 while no cell is selected.
    int selectedCol() const { return m_selectedCol; }
    int selectedRow() const { return m_selectedRow; }
    bool hasSelection() const { return m_selectedCol > 0 && m_selectedRow > 0; }
    // Scrolls the cell into view; a fixed cell or one outside the grid is moved to the nearest body cell.
    // Emits no signal: that is for the user's choices.
    void setSelectedCell(int col, int row);
    // No cell is selected until the program or the user selects one (the keys then start at the top left cell).
    void clearSelection();

    void setDrawCellHandler(DrawCellHandler handler);
    // What a screen reader hears for a body cell (col, row ≥ 1), so that it can name the axes and whom a number
    // stands for; without one, the cell's tip or else its text.
    using CellNameHandler = std::function<QString(int col, int row)>;
    void setCellNameHandler(CellNameHandler handler) { m_cellName = std::move(handler); }
    QString cellAccessibleName(int col, int row) const;

    // Where the cell lies in the viewport. A body cell scrolled out of view lies under the fixed row or column or
    // past the viewport's edge; see isCellVisible().
    QRect cellRect(int col, int row) const;
    bool isCellVisible(int col, int row) const;
    // The cell (column, row) at a point of the viewport, or (-1, -1) off the cells.
    QPoint cellAt(const QPoint& pos) const;

    QSize sizeHint() const override;

signals:
    void selectedCellChanged(int col, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int firstVisibleCol() const;
    int firstVisibleRow() const;
    // How many body columns / rows fit whole beside / below the fixed ones (at least 1).
    int wholeBodyCols() const;
    int wholeBodyRows() const;
    void updateScrollBars();
    void updateCellSize();
    void scrollTo(int col, int row);
    void selectByUser(int col, int row);
    void moveSelection(int col, int row);
    void paintCell(QPainter& painter, int col, int row, const QRect& rect) const;
    void setCounts(int colCount, int rowCount);
    void notifyAccessibleSelection();
    static void installAccessibility(); // RankGridAccessible.cpp

    int m_colCount = 1;
    int m_rowCount = 1;
    QVector<QString> m_cells;       // row by row
    QHash<int, QString> m_toolTips; // by the index into m_cells
    QSize m_cellSize;
    bool m_cellSizeSet = false;
    int m_selectedCol = 1;
    int m_selectedRow = 1;
    DrawCellHandler m_drawCell;
    CellNameHandler m_cellName;
};
