/*
 * Shows a scrolling grid of text cells in which column 0 and row 0 stay fixed as titles and the
 * body scrolls by whole cells, with one selected body cell moved by the mouse and keys. The cells
 * live in one row-major vector indexed row * m_colCount + col, with tooltips in a sparse map under
 * the same index; setCounts rebuilds both when the shape changes. The scroll bars count body
 * cells, so their values are the body column and row shown first, and cellRect, cellAt and
 * paintEvent derive every position from those values and the cell stride. moveSelection clamps the
 * selection, repaints it and informs accessibility, while selectByUser also scrolls to it and
 * emits selectedCellChanged only when the cell changed. An optional draw handler replaces the
 * default painting of each cell.
 */
#include "widgets/RankGrid.h"

#include "widgets/DesignScale.h"

#include <QAccessible>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLine>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>

namespace {

// A one-pixel line follows each cell on its right and below, so a cell's stride is its side plus
// this.
constexpr int GridLineWidth = 1;
// Sizes at the design font, scaled by DesignScale to the widget's font.
constexpr int DesignCellSide = 20;
const QSize DesignSize(462, 465);

} // namespace

RankGrid::RankGrid(QWidget* parent) : QAbstractScrollArea(parent), m_cells(1)
{
    installAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Матрица рангов"));
    // A step of 1 scrolls by one whole cell, because the bars count cells, not pixels.
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    updateCellSize();
    updateScrollBars();
}

void RankGrid::setColCount(int count)
{
    // At least one column, the fixed one, always remains.
    setCounts(qMax(1, count), m_rowCount);
}

void RankGrid::setRowCount(int count)
{
    setCounts(m_colCount, qMax(1, count));
}

void RankGrid::setCounts(int colCount, int rowCount)
{
    // An unchanged shape keeps the cells and tooltips as they are.
    if (colCount == m_colCount && rowCount == m_rowCount)
        return;
    // The overlapping top-left block is moved into the new layout, each index recomputed for the
    // new stride: going from 3 by 2 to 2 by 3, cell (1, 1) moves from 1 * 3 + 1 = 4 to 1 * 2 + 1 =
    // 3.
    QVector<QString> cells(colCount * rowCount);
    for (int row = 0; row < qMin(rowCount, m_rowCount); ++row) {
        for (int col = 0; col < qMin(colCount, m_colCount); ++col)
            cells[row * colCount + col] = std::move(m_cells[row * m_colCount + col]);
    }
    m_cells = std::move(cells);
    // Tooltips are keyed by the old indices, which the new stride no longer matches, so they are
    // dropped.
    m_toolTips.clear();
    m_colCount = colCount;
    m_rowCount = rowCount;
    if (hasSelection()) {
        // The selection stays in the body: columns 1 to colCount - 1, or column 1 when only the
        // fixed column exists.
        m_selectedCol = qBound(1, m_selectedCol, qMax(1, m_colCount - 1));
        m_selectedRow = qBound(1, m_selectedRow, qMax(1, m_rowCount - 1));
    }
    updateScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
    }
}

QString RankGrid::cell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return {};
    return m_cells.at(row * m_colCount + col);
}

void RankGrid::setCell(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return;
    m_cells[row * m_colCount + col] = text;
    // One whole repaint, however many cells a fill sets before the next paint.
    viewport()->update();
}

void RankGrid::clearBody()
{
    // Row 0 and column 0 keep their titles; only the body is emptied, along with every tooltip.
    for (int row = 1; row < m_rowCount; ++row) {
        for (int col = 1; col < m_colCount; ++col)
            m_cells[row * m_colCount + col].clear();
    }
    m_toolTips.clear();
    viewport()->update();
}

QString RankGrid::cellToolTip(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return {};
    return m_toolTips.value(row * m_colCount + col);
}

void RankGrid::setCellToolTip(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return;
    // Empty text removes the entry, so the map holds only cells that have a tip.
    if (text.isEmpty())
        m_toolTips.remove(row * m_colCount + col);
    else
        m_toolTips.insert(row * m_colCount + col, text);
}

QString RankGrid::cellAccessibleName(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return {};
    // A name callback, when set, names body cells; otherwise the tooltip with its line breaks
    // joined by "; " names the cell, or else its text.
    if (m_cellName && col > 0 && row > 0)
        return m_cellName(col, row);
    const QString tip = cellToolTip(col, row);
    return tip.isEmpty() ? cell(col, row) : QString(tip).replace(QLatin1Char('\n'), QStringLiteral("; "));
}

bool RankGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Outside the cells cellAt gives -1, -1, for which no tip is found and the tip is hidden.
        const QPoint at = cellAt(help->pos());
        const QString tip = cellToolTip(at.x(), at.y());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), cellRect(at.x(), at.y()));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void RankGrid::setCellSize(const QSize& size)
{
    m_cellSizeSet = true;
    // An explicit size of at least one pixel each way; it also stops font changes from resizing
    // the cells.
    m_cellSize = size.expandedTo(QSize(1, 1));
    updateScrollBars();
    viewport()->update();
}

void RankGrid::updateCellSize()
{
    // A size set through setCellSize wins over the font.
    if (m_cellSizeSet)
        return;
    // Square cells suit a square matrix; the handler may well draw its numbers bold.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The side is the largest of the scaled design side, two bold digits plus 6 and a bold line
    // plus 2: with "25" 14 wide and a 16-pixel line, that is the larger of the scaled 20, 20 and
    // 18.
    const int side = std::max({DesignScale::scaled(DesignCellSide, font()),
                               metrics.horizontalAdvance(QStringLiteral("25")) + 6, metrics.height() + 2});
    m_cellSize = QSize(side, side);
}

void RankGrid::setSelectedCell(int col, int row)
{
    moveSelection(col, row);
    // Unlike selectByUser, this emits no selectedCellChanged.
    scrollTo(m_selectedCol, m_selectedRow);
}

void RankGrid::clearSelection()
{
    if (!hasSelection())
        return;
    // The old cell is repainted one pixel beyond each side.
    viewport()->update(cellRect(m_selectedCol, m_selectedRow).adjusted(-1, -1, 1, 1));
    // Column and row 0 lie outside the body, where the clamped selection never goes otherwise.
    m_selectedCol = 0;
    m_selectedRow = 0;
}

void RankGrid::setDrawCellHandler(DrawCellHandler handler)
{
    m_drawCell = std::move(handler);
    viewport()->update();
}

int RankGrid::firstVisibleCol() const
{
    // A bar value of 0 shows body column 1 first; each step hides one more body column.
    return 1 + horizontalScrollBar()->value();
}

int RankGrid::firstVisibleRow() const
{
    return 1 + verticalScrollBar()->value();
}

QRect RankGrid::cellRect(int col, int row) const
{
    const int strideX = m_cellSize.width() + GridLineWidth;
    const int strideY = m_cellSize.height() + GridLineWidth;
    // Column 0 stays at x 0, and body column c sits (c - first + 1) strides in: with a stride of
    // 21 and first column 5, column 7 starts at 3 * 21 = 63, and columns scrolled off get a
    // negative x.
    const int x = col == 0 ? 0 : (col - firstVisibleCol() + 1) * strideX;
    const int y = row == 0 ? 0 : (row - firstVisibleRow() + 1) * strideY;
    return QRect(QPoint(x, y), m_cellSize);
}

bool RankGrid::isCellVisible(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        return false;
    // A scrolled-off body cell would lie under or left of the fixed cells, so it is ruled out
    // before the rect test.
    if ((col > 0 && col < firstVisibleCol()) || (row > 0 && row < firstVisibleRow()))
        return false;
    return cellRect(col, row).intersects(viewport()->rect());
}

QPoint RankGrid::cellAt(const QPoint& pos) const
{
    const int strideX = m_cellSize.width() + GridLineWidth;
    const int strideY = m_cellSize.height() + GridLineWidth;
    if (pos.x() < 0 || pos.y() < 0 || !viewport()->rect().contains(pos))
        return {-1, -1};
    // The first stride, line included, is the fixed column; past it this inverts cellRect: x 63
    // with a stride of 21 and first column 5 gives 5 + 3 - 1 = 7.
    const int col = pos.x() < strideX ? 0 : firstVisibleCol() + pos.x() / strideX - 1;
    const int row = pos.y() < strideY ? 0 : firstVisibleRow() + pos.y() / strideY - 1;
    if (col >= m_colCount || row >= m_rowCount)
        return {-1, -1};
    return {col, row};
}

int RankGrid::wholeBodyCols() const
{
    const int stride = m_cellSize.width() + GridLineWidth;
    // Body columns that fit whole after the fixed one, at least 1; the +1 lets the last cell's
    // trailing line fall outside: width 200 with a stride of 21 gives (200 - 21 + 1) / 21 = 8.
    return qMax(1, (viewport()->width() - stride + GridLineWidth) / stride);
}

int RankGrid::wholeBodyRows() const
{
    const int stride = m_cellSize.height() + GridLineWidth;
    return qMax(1, (viewport()->height() - stride + GridLineWidth) / stride);
}

void RankGrid::updateScrollBars()
{
    const int cols = wholeBodyCols();
    const int rows = wholeBodyRows();
    horizontalScrollBar()->setPageStep(cols);
    // Scrolling stops when the last body column is the last whole one in view: 21 columns with 8
    // in view give a range of 0 to 12.
    horizontalScrollBar()->setRange(0, qMax(0, m_colCount - 1 - cols));
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setRange(0, qMax(0, m_rowCount - 1 - rows));
}

void RankGrid::scrollTo(int col, int row)
{
    QScrollBar* across = horizontalScrollBar();
    // The view moves only when the cell is not wholly in view: to the left the cell becomes the
    // first shown, to the right the last whole one.
    if (col < firstVisibleCol())
        across->setValue(col - 1);
    else if (col >= firstVisibleCol() + wholeBodyCols())
        across->setValue(col - wholeBodyCols());
    QScrollBar* down = verticalScrollBar();
    if (row < firstVisibleRow())
        down->setValue(row - 1);
    else if (row >= firstVisibleRow() + wholeBodyRows())
        down->setValue(row - wholeBodyRows());
}

void RankGrid::moveSelection(int col, int row)
{
    col = qBound(1, col, qMax(1, m_colCount - 1));
    row = qBound(1, row, qMax(1, m_rowCount - 1));
    // An unchanged cell causes no repaint and no accessibility event.
    if (col == m_selectedCol && row == m_selectedRow)
        return;
    if (hasSelection())
        viewport()->update(cellRect(m_selectedCol, m_selectedRow).adjusted(-1, -1, 1, 1));
    m_selectedCol = col;
    m_selectedRow = row;
    viewport()->update(cellRect(m_selectedCol, m_selectedRow).adjusted(-1, -1, 1, 1));
    notifyAccessibleSelection();
}

void RankGrid::selectByUser(int col, int row)
{
    const int oldCol = m_selectedCol;
    const int oldRow = m_selectedRow;
    moveSelection(col, row);
    scrollTo(m_selectedCol, m_selectedRow);
    if (m_selectedCol != oldCol || m_selectedRow != oldRow)
        emit selectedCellChanged(m_selectedCol, m_selectedRow);
}

void RankGrid::notifyAccessibleSelection()
{
    if (!QAccessible::isActive() || !hasSelection() || m_selectedCol >= m_colCount || m_selectedRow >= m_rowCount)
        return;
    // The child index is the cell's place in row-major order, matching m_cells; Focus is sent only
    // while the widget has focus.
    const int child = m_selectedRow * m_colCount + m_selectedCol;
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(child);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleEvent selection(this, QAccessible::Selection);
    selection.setChild(child);
    QAccessible::updateAccessibility(&selection);
}

QSize RankGrid::sizeHint() const
{
    return DesignScale::scaled(DesignSize, font());
}

void RankGrid::paintCell(QPainter& painter, int col, int row, const QRect& rect) const
{
    const bool fixed = col == 0 || row == 0;
    // Fixed cells are never shown as selected.
    const bool selected = !fixed && col == m_selectedCol && row == m_selectedRow;
    painter.save();
    // The clip keeps a draw handler's painting inside its own cell.
    painter.setClipRect(rect);
    if (m_drawCell) {
        m_drawCell(painter, col, row, rect, selected, fixed);
    } else {
        const QPalette::ColorRole background = fixed      ? QPalette::Button
                                               : selected ? QPalette::Highlight
                                                          : QPalette::Base;
        const QPalette::ColorRole foreground = fixed      ? QPalette::ButtonText
                                               : selected ? QPalette::HighlightedText
                                                          : QPalette::Text;
        painter.fillRect(rect, palette().brush(background));
        painter.setPen(palette().color(foreground));
        painter.drawText(rect, Qt::AlignCenter, m_cells.at(row * m_colCount + col));
    }
    painter.restore();
}

void RankGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int width = viewport()->width();
    const int height = viewport()->height();

    // Only the cells in view: the fixed column or row, then the body from the first scrolled-to one.
    QVector<int> cols{0};
    for (int col = firstVisibleCol(); col < m_colCount && cellRect(col, 0).left() < width; ++col)
        cols.append(col);
    QVector<int> rows{0};
    for (int row = firstVisibleRow(); row < m_rowCount && cellRect(0, row).top() < height; ++row)
        rows.append(row);

    for (int row : std::as_const(rows)) {
        for (int col : std::as_const(cols)) {
            const QRect rect = cellRect(col, row);
            if (rect.intersects(area))
                paintCell(painter, col, row, rect);
        }
    }

    // The lines after the cells, along the right and bottom edges of each, as far as the cells reach.
    const int right = cellRect(cols.last(), 0).right() + GridLineWidth;
    const int bottom = cellRect(0, rows.last()).bottom() + GridLineWidth;
    QVector<QLine> lines;
    lines.reserve(cols.size() + rows.size());
    for (int col : std::as_const(cols)) {
        // Each line lies on the pixel just after a cell, in the gap the stride leaves.
        const int x = cellRect(col, 0).right() + 1;
        lines.append(QLine(x, 0, x, bottom));
    }
    for (int row : std::as_const(rows)) {
        const int y = cellRect(0, row).bottom() + 1;
        lines.append(QLine(0, y, right, y));
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLines(lines);
    // A darker line sets the fixed row and column off from the body.
    painter.setPen(palette().color(QPalette::Dark));
    // These darker lines are drawn over the Mid lines that follow column 0 and row 0.
    painter.drawLine(cellRect(0, 0).right() + 1, 0, cellRect(0, 0).right() + 1, bottom);
    painter.drawLine(0, cellRect(0, 0).bottom() + 1, right, cellRect(0, 0).bottom() + 1);

    if (hasFocus() && hasSelection() && isCellVisible(m_selectedCol, m_selectedRow)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The focus frame sits one pixel inside the selected cell, clear of the grid lines.
        option.rect = cellRect(m_selectedCol, m_selectedRow).adjusted(1, 1, -1, -1);
        option.backgroundColor = palette().color(QPalette::Highlight);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void RankGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const QPoint cell = cellAt(event->position().toPoint());
    // Presses on the fixed row or column, or outside the cells (-1), select nothing.
    if (cell.x() > 0 && cell.y() > 0)
        selectByUser(cell.x(), cell.y());
    event->accept();
}

void RankGrid::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    // Home, End, the arrows and the page keys.
    if (!hasSelection() && event->key() >= Qt::Key_Home && event->key() <= Qt::Key_PageDown) {
        selectByUser(1, 1); // the keys start from the top left cell
        event->accept();
        return;
    }
    const int lastCol = m_colCount - 1;
    const int lastRow = m_rowCount - 1;
    int col = m_selectedCol;
    int row = m_selectedRow;
    // The new position may overshoot the body; selectByUser clamps it, so Left at column 1 stays
    // put.
    switch (event->key()) {
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Home:
        col = 1;
        if (control)
            row = 1;
        break;
    case Qt::Key_End:
        col = lastCol;
        if (control)
            row = lastRow;
        break;
    case Qt::Key_PageUp:
        // The page keys move by the number of whole body rows in view.
        row -= wholeBodyRows();
        break;
    case Qt::Key_PageDown:
        row += wholeBodyRows();
        break;
    default:
        return QAbstractScrollArea::keyPressEvent(event);
    }
    selectByUser(col, row);
    event->accept();
}

void RankGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The size changes how many whole cells are in view, and with it the page steps and ranges.
    updateScrollBars();
}

void RankGrid::scrollContentsBy(int, int)
{
    // The scroll bars count whole cells, so the picture is painted anew rather than shifted.
    viewport()->update();
}

void RankGrid::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font resizes cells not set explicitly, then the bars, picture and size hint
        // follow.
        updateCellSize();
        updateScrollBars();
        viewport()->update();
        updateGeometry();
    }
}

void RankGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Repainted so that the focus frame appears or disappears.
    viewport()->update();
}

void RankGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
