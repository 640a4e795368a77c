// The rank matrix grid and the turned caption of the results window: counts and texts, scrolling under a fixed row
// and column, choosing a cell with the mouse and the keys, the draw handler, what a screen reader gets; and the
// pictures of the five views.

#include "app/Resources.h"
#include "widgets/AngleLabel.h"
#include "widgets/DesignScale.h"
#include "widgets/RankGrid.h"

#include <QAccessible>
#include <QIcon>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// One record per call of the draw handler: the cell's column and row (column first, as in the
// grid's own calls), the rectangle it was given, and the two flags. Tests compare `rect` with
// `cellRect()`, so it is in viewport coordinates.
struct DrawCall
{
    int col;
    int row;
    QRect rect;
    bool selected;
    bool fixed;
};

// A matrix for n members: the members' numbers in the fixed row and column, "col.row" in the body.
void fill(RankGrid& grid, int members)
{
    // Each count is one more than `members` because column 0 and row 0 hold the fixed numbers. For
    // example, 3 members give a 4×4 grid whose body is cells 1..3 in each direction.
    grid.setColCount(members + 1);
    grid.setRowCount(members + 1);
    for (int i = 1; i <= members; ++i) {
        // `setCell` takes the column first, so (i, 0) fills the fixed row and (0, i) fills the
        // fixed column. The corner (0, 0) is never written and stays empty, which
        // `clearBodyKeepsTheNumbers` relies on.
        grid.setCell(i, 0, QString::number(i));
        grid.setCell(0, i, QString::number(i));
    }
    for (int row = 1; row <= members; ++row) {
        for (int col = 1; col <= members; ++col)
            grid.setCell(col, row, QStringLiteral("%1.%2").arg(col).arg(row));
    }
}

// A grid on screen at its design size, recording what it is asked to paint.
struct ShownGrid
{
    // The matrix is filled before `resize(sizeHint())`, so the hint is taken with the final
    // counts. The grid is shown so that the mouse, key and paint tests act on an exposed window.
    explicit ShownGrid(int members)
    {
        fill(grid, members);
        // The handler captures `this` and appends to this object's `calls`. It both records the
        // call and paints a colour per state, so a grab would also show which state each cell was
        // drawn in.
        grid.setDrawCellHandler(
            [this](QPainter& painter, int col, int row, const QRect& rect, bool selected, bool fixed) {
                calls.append({col, row, rect, selected, fixed});
                painter.fillRect(rect, fixed ? Qt::lightGray : selected ? Qt::blue : Qt::white);
            });
        grid.resize(grid.sizeHint());
        grid.show();
    }
    // `qWaitForWindowExposed` returns false if the window is not exposed within its timeout.
    // Callers wrap it in QVERIFY, so a test stops there instead of reading an empty list of paint
    // calls.
    bool ready() { return QTest::qWaitForWindowExposed(&grid); }
    // Paints now and returns the calls of that one paint.
    QVector<DrawCall> paint()
    {
        // The list is cleared first so it holds only this paint. `repaint()` paints at once,
        // unlike `update()`, so the list is complete when the call returns.
        calls.clear();
        grid.viewport()->repaint();
        // The list is returned, and the member `calls` also keeps it so that `callFor` can search
        // the same paint afterwards.
        return calls;
    }
    // Searches the calls of the last paint in order and returns the first match, or nullptr if
    // that cell was not painted. The pointer points into `calls` and is valid only until the next
    // `paint()`.
    const DrawCall* callFor(int col, int row) const
    {
        for (const DrawCall& call : calls) {
            if (call.col == col && call.row == row)
                return &call;
        }
        return nullptr;
    }
    void click(int col, int row)
    {
        // The click goes to the viewport at the centre of `cellRect`, which is in viewport
        // coordinates.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.cellRect(col, row).center());
    }

    RankGrid grid;
    QVector<DrawCall> calls;
};

} // namespace

class TestRankGrid : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests. `viewPicturesDiffer` loads its icons from ":/icons/" paths.
    void initTestCase() { initKoltraResources(); }

    void countsKeepTextsAndStayAtLeastOne();
    void clearBodyKeepsTheNumbers();
    void bodyScrollsUnderTheFixedRowAndColumn();
    void paintsOnlyTheCellsInView();
    void drawHandlerGetsEachCellOnce();
    void handlerStaysInsideItsCell();
    void defaultPaintingUsesThePalette();
    void cellsFitBoldTwoDigits_data();
    void cellsFitBoldTwoDigits();
    void clickSelectsBodyCellsOnly_data();
    void clickSelectsBodyCellsOnly();
    void keysMoveTheSelection_data();
    void keysMoveTheSelection();
    void setSelectedCellStaysInTheBody_data();
    void setSelectedCellStaysInTheBody();
    void shrinkingKeepsTheSelectionInside();
    void screenReaderReadsTheMatrix();
    void screenReaderFollowsTheSelection();
    void rendersARankMatrix();

    void angleLabelStandsUpright();
    void angleLabelIsReadByItsText();

    void viewPicturesDiffer();
};

void TestRankGrid::countsKeepTextsAndStayAtLeastOne()
{
    RankGrid grid;
    // A fresh grid is 1×1, only the corner, yet it reports (1, 1) as selected: a body cell that
    // does not exist until the counts grow.
    QCOMPARE(grid.colCount(), 1);
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.selectedCol(), 1);
    QCOMPARE(grid.selectedRow(), 1);

    grid.setColCount(4);
    grid.setRowCount(3);
    // Column first: (3, 1) is the fourth column of the second row.
    grid.setCell(3, 1, QStringLiteral("x"));
    grid.setCell(1, 2, QStringLiteral("y"));
    QCOMPARE(grid.cell(3, 1), QStringLiteral("x"));
    // Three rows are numbered 0..2, so (1, 3) lies outside and reads as an empty string.
    QCOMPARE(grid.cell(1, 3), QString());

    // Growing and shrinking keep the cells that remain where they were.
    grid.setColCount(6);
    grid.setRowCount(5);
    QCOMPARE(grid.cell(3, 1), QStringLiteral("x"));
    QCOMPARE(grid.cell(1, 2), QStringLiteral("y"));
    // Two columns keep indexes 0 and 1. Column 1 ("y") survives and column 3 ("x") is dropped.
    grid.setColCount(2);
    QCOMPARE(grid.cell(1, 2), QStringLiteral("y"));
    QCOMPARE(grid.cell(3, 1), QString());
    grid.setColCount(4);
    QCOMPARE(grid.cell(3, 1), QString()); // a cut-off cell does not come back

    grid.setCell(9, 9, QStringLiteral("outside")); // ignored
    QCOMPARE(grid.cell(9, 9), QString());

    // A zero or negative count is raised to one, so the corner cell always remains.
    grid.setColCount(0);
    grid.setRowCount(-3);
    QCOMPARE(grid.colCount(), 1);
    QCOMPARE(grid.rowCount(), 1);
}

void TestRankGrid::clearBodyKeepsTheNumbers()
{
    RankGrid grid;
    fill(grid, 3);
    grid.clearBody();
    for (int i = 0; i <= 3; ++i) {
        // Index 0 is the corner, which `fill` never set. Every other fixed cell keeps its member
        // number after `clearBody()`.
        QCOMPARE(grid.cell(i, 0), i == 0 ? QString() : QString::number(i));
        QCOMPARE(grid.cell(0, i), i == 0 ? QString() : QString::number(i));
    }
    for (int row = 1; row <= 3; ++row) {
        for (int col = 1; col <= 3; ++col)
            QVERIFY2(grid.cell(col, row).isEmpty(), qPrintable(QStringLiteral("%1,%2").arg(col).arg(row)));
    }
}

void TestRankGrid::bodyScrollsUnderTheFixedRowAndColumn()
{
    // At its size hint, a 25-member grid is smaller than its 26×26 matrix, so both scroll bars
    // have a range. That range is what this test needs.
    ShownGrid shown(25);
    QVERIFY(shown.ready());
    RankGrid& grid = shown.grid;
    QVERIFY(grid.horizontalScrollBar()->maximum() > 0);
    QVERIFY(grid.verticalScrollBar()->maximum() > 0);
    QVERIFY(!grid.isCellVisible(25, 25));

    grid.setFocus();
    // Ctrl+End selects the last body cell and scrolls both bars to their ends, so (25, 25) lies
    // whole in the viewport and (1, 1) has left it.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid.selectedCol(), 25);
    QCOMPARE(grid.selectedRow(), 25);
    QCOMPARE(grid.horizontalScrollBar()->value(), grid.horizontalScrollBar()->maximum());
    QCOMPARE(grid.verticalScrollBar()->value(), grid.verticalScrollBar()->maximum());
    QVERIFY(grid.isCellVisible(25, 25));
    QVERIFY(grid.viewport()->rect().contains(grid.cellRect(25, 25)));
    QVERIFY(!grid.isCellVisible(1, 1));

    shown.paint();
    // The fixed row and column are painted at the top and the left edge, numbered as the body they head.
    const DrawCall* corner = shown.callFor(0, 0);
    QVERIFY(corner);
    QCOMPARE(corner->rect.topLeft(), QPoint(0, 0));
    const DrawCall* top = shown.callFor(25, 0);
    const DrawCall* left = shown.callFor(0, 25);
    QVERIFY(top && left);
    QVERIFY(top->fixed && left->fixed);
    QCOMPARE(top->rect.top(), 0);
    QCOMPARE(left->rect.left(), 0);
    // The header for column 25 lines up with the body column it heads: same left edge as (25, 25).
    // Likewise the row header shares the top edge of row 25.
    QCOMPARE(top->rect.left(), grid.cellRect(25, 25).left());
    QCOMPARE(left->rect.top(), grid.cellRect(25, 25).top());
    // Headers of scrolled-away columns and rows are not painted either. The fixed row and column
    // scroll with the body along their own axis and stay pinned on the other.
    QVERIFY(!shown.callFor(1, 0) && !shown.callFor(0, 1) && !shown.callFor(1, 1));
    // No body cell is painted over the fixed ones.
    const QRect body(corner->rect.right() + 1, corner->rect.bottom() + 1, grid.viewport()->width(),
                     grid.viewport()->height());
    for (const DrawCall& call : std::as_const(shown.calls)) {
        if (!call.fixed)
            QVERIFY(body.contains(call.rect.topLeft()));
    }

    // The mouse wheel scrolls back; the numbers stay put.
    QWheelEvent wheel(QPointF(50, 50), grid.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &wheel);
    QVERIFY(grid.verticalScrollBar()->value() < grid.verticalScrollBar()->maximum());
    // Whatever the scroll position, the fixed column's cells stay at x = 0 and the fixed row's
    // cells stay at y = 0.
    QCOMPARE(grid.cellRect(0, 25).left(), 0);
    QCOMPARE(grid.cellRect(25, 0).top(), 0);
}

void TestRankGrid::paintsOnlyTheCellsInView()
{
    ShownGrid shown(150);
    QVERIFY(shown.ready());
    // The one-pixel stride assumes a grid line between cells. The bound adds one partly visible
    // cell per axis. For example, a 300×200 viewport with 20-pixel cells has strides of 21, giving
    // (14 + 1) × (10) = 150 calls at most.
    const int strideX = shown.grid.cellSize().width() + 1;
    const int strideY = shown.grid.cellSize().height() + 1;
    const int inView = (shown.grid.viewport()->width() / strideX + 1) * (shown.grid.viewport()->height() / strideY + 1);
    QElapsedTimer timer;
    timer.start();
    const QVector<DrawCall> calls = shown.paint();
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(calls.size() <= inView, qPrintable(QString::number(calls.size())));
    for (const DrawCall& call : calls)
        QVERIFY(call.rect.intersects(shown.grid.viewport()->rect()));
    // With 151×151 cells, painting only those in view keeps a single paint under the 200 ms bound.
    QVERIFY2(elapsed < 200, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
}

void TestRankGrid::drawHandlerGetsEachCellOnce()
{
    // Two members make 3×3 = 9 cells, all visible at the size hint. Each cell must get exactly one
    // call, flagged fixed exactly in column 0 or row 0. After the click, only (2, 1) is flagged
    // selected.
    ShownGrid shown(2);
    QVERIFY(shown.ready());
    shown.click(2, 1);
    const QVector<DrawCall> calls = shown.paint();
    QCOMPARE(calls.size(), 9);
    for (const DrawCall& call : calls) {
        const QString at = QStringLiteral("%1,%2").arg(call.col).arg(call.row);
        QCOMPARE(call.fixed, call.col == 0 || call.row == 0);
        QVERIFY2(call.selected == (call.col == 2 && call.row == 1), qPrintable(at));
        QCOMPARE(call.rect, shown.grid.cellRect(call.col, call.row));
    }
}

void TestRankGrid::handlerStaysInsideItsCell()
{
    RankGrid grid;
    fill(grid, 3);
    // A careless handler that paints past its cell covers neither the grid lines nor its neighbours.
    grid.setDrawCellHandler([](QPainter& painter, int, int, const QRect& rect, bool, bool) {
        painter.fillRect(rect.adjusted(-5, -5, 5, 5), Qt::red);
    });
    grid.resize(grid.sizeHint());
    const QImage image = grid.viewport()->grab().toImage();
    const QRect cell = grid.cellRect(2, 2);
    QCOMPARE(image.pixelColor(cell.center()), QColor(Qt::red));
    QVERIFY(image.pixelColor(cell.right() + 1, cell.center().y()) != QColor(Qt::red));
    QVERIFY(image.pixelColor(cell.center().x(), cell.bottom() + 1) != QColor(Qt::red));
    QVERIFY(image.pixelColor(cell.center().x(), cell.top() - 1) != QColor(Qt::red));
    // Past the last cell the grid shows its own background.
    const QRect last = grid.cellRect(3, 3);
    // Four pixels past the last cell is still inside the 5-pixel spill, so the clipping must also
    // hold at the grid's outer edge.
    QVERIFY(image.pixelColor(last.right() + 4, last.center().y()) != QColor(Qt::red));
}

void TestRankGrid::defaultPaintingUsesThePalette()
{
    RankGrid grid;
    fill(grid, 3);
    grid.resize(grid.sizeHint());
    grid.setSelectedCell(2, 3);
    const QImage image = grid.viewport()->grab().toImage();
    const QPalette& palette = grid.palette();
    // Corners of the cells, away from the centred text.
    auto corner = [&](int col, int row) { return image.pixelColor(grid.cellRect(col, row).topLeft() + QPoint(1, 1)); };
    // Without a handler, fixed cells use the Button role, body cells use Base, and the selected
    // cell (2, 3) uses Highlight.
    QCOMPARE(corner(0, 2), palette.color(QPalette::Button));
    QCOMPARE(corner(2, 0), palette.color(QPalette::Button));
    QCOMPARE(corner(1, 1), palette.color(QPalette::Base));
    QCOMPARE(corner(2, 3), palette.color(QPalette::Highlight));
}

void TestRankGrid::cellsFitBoldTwoDigits_data()
{
    QTest::addColumn<int>("pointSize");
    // The point sizes range from small to large, so the cell size must follow the font in both
    // directions.
    QTest::newRow("8 pt") << 8;
    QTest::newRow("10 pt") << 10;
    QTest::newRow("16 pt") << 16;
    QTest::newRow("28 pt") << 28;
}

void TestRankGrid::cellsFitBoldTwoDigits()
{
    QFETCH(int, pointSize);
    RankGrid grid;
    QFont font = grid.font();
    font.setPointSize(pointSize);
    grid.setFont(font);
    font.setBold(true);
    const QFontMetrics bold(font);
    const QSize cell = grid.cellSize();
    // Strictly wider than a bold "25", because headers are drawn bold and two digits must fit. The
    // height must hold a bold line.
    QVERIFY(cell.width() > bold.horizontalAdvance(QStringLiteral("25")));
    QVERIFY(cell.height() >= bold.height());
    // `DesignScale::scaled(20, font)` sets a lower bound on the cell side, and cells stay square
    // at every size.
    QVERIFY(cell.width() >= DesignScale::scaled(20, grid.font()));
    QCOMPARE(cell.width(), cell.height());

    // A size set by hand stays across a change of font.
    grid.setCellSize(QSize(40, 30));
    font.setPointSize(pointSize + 4);
    grid.setFont(font);
    QCOMPARE(grid.cellSize(), QSize(40, 30));
}

void TestRankGrid::clickSelectsBodyCellsOnly_data()
{
    QTest::addColumn<QPoint>("clicked");
    QTest::addColumn<QPoint>("selected");
    QTest::newRow("body") << QPoint(3, 2) << QPoint(3, 2);
    // (1, 1) is the starting selection. Every row expecting (1, 1) also expects no change signal:
    // clicks on a fixed cell, on the corner, past the last column, or on the cell already
    // selected.
    QTest::newRow("the selected cell again") << QPoint(1, 1) << QPoint(1, 1);
    QTest::newRow("fixed row") << QPoint(3, 0) << QPoint(1, 1);
    QTest::newRow("fixed column") << QPoint(0, 2) << QPoint(1, 1);
    QTest::newRow("corner") << QPoint(0, 0) << QPoint(1, 1);
    QTest::newRow("past the last column") << QPoint(5, 2) << QPoint(1, 1);
}

void TestRankGrid::clickSelectsBodyCellsOnly()
{
    QFETCH(QPoint, clicked);
    QFETCH(QPoint, selected);
    ShownGrid shown(4);
    QVERIFY(shown.ready());
    QSignalSpy changed(&shown.grid, &RankGrid::selectedCellChanged);
    shown.click(clicked.x(), clicked.y());
    QCOMPARE(QPoint(shown.grid.selectedCol(), shown.grid.selectedRow()), selected);
    // Whether the signal fired is inferred from the expected selection, because only a move away
    // from (1, 1) changes anything.
    if (selected == QPoint(1, 1)) {
        QCOMPARE(changed.count(), 0);
    } else {
        QCOMPARE(changed.count(), 1);
        // The signal carries the column, then the row, as its two arguments.
        QCOMPARE(changed.first(), (QVariantList{selected.x(), selected.y()}));
    }
    // Every click takes the keyboard focus, including clicks that leave the selection where it
    // was.
    QVERIFY(shown.grid.hasFocus());
}

void TestRankGrid::keysMoveTheSelection_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<int>("key");
    // Modifiers are stored as int and converted back with `Qt::KeyboardModifiers` in the test
    // body.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("to");
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    // 25 members; a page is as many rows as fit whole, pageRows() below.
    QTest::newRow("right") << QPoint(3, 4) << int(Qt::Key_Right) << none << QPoint(4, 4);
    QTest::newRow("down") << QPoint(3, 4) << int(Qt::Key_Down) << none << QPoint(3, 5);
    QTest::newRow("left") << QPoint(3, 4) << int(Qt::Key_Left) << none << QPoint(2, 4);
    QTest::newRow("up") << QPoint(3, 4) << int(Qt::Key_Up) << none << QPoint(3, 3);
    QTest::newRow("left stops before the fixed column") << QPoint(1, 4) << int(Qt::Key_Left) << none << QPoint(1, 4);
    QTest::newRow("up stops below the fixed row") << QPoint(3, 1) << int(Qt::Key_Up) << none << QPoint(3, 1);
    QTest::newRow("right stops at the last column") << QPoint(25, 4) << int(Qt::Key_Right) << none << QPoint(25, 4);
    QTest::newRow("down stops at the last row") << QPoint(3, 25) << int(Qt::Key_Down) << none << QPoint(3, 25);
    QTest::newRow("home") << QPoint(7, 4) << int(Qt::Key_Home) << none << QPoint(1, 4);
    QTest::newRow("end") << QPoint(7, 4) << int(Qt::Key_End) << none << QPoint(25, 4);
    QTest::newRow("ctrl+home") << QPoint(7, 9) << int(Qt::Key_Home) << ctrl << QPoint(1, 1);
    QTest::newRow("ctrl+end") << QPoint(7, 9) << int(Qt::Key_End) << ctrl << QPoint(25, 25);
    // The -1 is replaced at run time by the start row plus or minus the page. With a page below
    // 22, row 2 + page stays at most 23 and row 24 − page stays at least 3, so neither move is
    // clamped.
    QTest::newRow("page down") << QPoint(3, 2) << int(Qt::Key_PageDown) << none << QPoint(3, -1);
    QTest::newRow("page up") << QPoint(3, 24) << int(Qt::Key_PageUp) << none << QPoint(3, -1);
    QTest::newRow("page down stops at the last row") << QPoint(3, 24) << int(Qt::Key_PageDown) << none << QPoint(3, 25);
    QTest::newRow("page up stops at the first row") << QPoint(3, 2) << int(Qt::Key_PageUp) << none << QPoint(3, 1);
}

void TestRankGrid::keysMoveTheSelection()
{
    QFETCH(QPoint, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QPoint, to);
    ShownGrid shown(25);
    QVERIFY(shown.ready());
    RankGrid& grid = shown.grid;
    grid.setFocus();
    grid.setSelectedCell(from.x(), from.y());
    // A page is the rows that fit whole (-1 in the table).
    const int pageRows = grid.verticalScrollBar()->pageStep();
    QVERIFY(pageRows > 1 && pageRows < 22);
    if (to.y() == -1)
        to.setY(from.y() + (key == Qt::Key_PageDown ? pageRows : -pageRows));

    QSignalSpy changed(&grid, &RankGrid::selectedCellChanged);
    QTest::keyClick(&grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QPoint(grid.selectedCol(), grid.selectedRow()), to);
    // A key that cannot move the selection, at the body's edge, emits nothing. Any move emits
    // once, with the new column and row.
    QCOMPARE(changed.count(), to == from ? 0 : 1);
    if (to != from)
        QCOMPARE(changed.first(), (QVariantList{to.x(), to.y()}));
    // After every key, the target cell is scrolled wholly into the viewport.
    QVERIFY(grid.isCellVisible(to.x(), to.y()));
    QVERIFY(grid.viewport()->rect().contains(grid.cellRect(to.x(), to.y())));
}

void TestRankGrid::setSelectedCellStaysInTheBody_data()
{
    QTest::addColumn<QPoint>("asked");
    QTest::addColumn<QPoint>("selected");
    QTest::newRow("body") << QPoint(20, 22) << QPoint(20, 22);
    // Each coordinate is clamped on its own to 1..25. For example, (9, 0) becomes (9, 1) and (40,
    // 30) becomes (25, 25).
    QTest::newRow("corner") << QPoint(0, 0) << QPoint(1, 1);
    QTest::newRow("fixed row") << QPoint(9, 0) << QPoint(9, 1);
    QTest::newRow("fixed column") << QPoint(0, 9) << QPoint(1, 9);
    QTest::newRow("outside") << QPoint(40, 30) << QPoint(25, 25);
}

void TestRankGrid::setSelectedCellStaysInTheBody()
{
    QFETCH(QPoint, asked);
    QFETCH(QPoint, selected);
    ShownGrid shown(25);
    QVERIFY(shown.ready());
    QSignalSpy changed(&shown.grid, &RankGrid::selectedCellChanged);
    shown.grid.setSelectedCell(asked.x(), asked.y());
    QCOMPARE(QPoint(shown.grid.selectedCol(), shown.grid.selectedRow()), selected);
    QVERIFY(shown.grid.isCellVisible(selected.x(), selected.y()));
    QCOMPARE(changed.count(), 0); // the signal is for the user's choices
    shown.paint();
    const DrawCall* call = shown.callFor(selected.x(), selected.y());
    // A selection set from code is still painted as selected, even though no signal was sent.
    QVERIFY(call && call->selected);
}

void TestRankGrid::shrinkingKeepsTheSelectionInside()
{
    RankGrid grid;
    fill(grid, 10);
    grid.setSelectedCell(8, 9);
    // After the cut there are columns 0..4 and rows 0..3. The selection (8, 9) is pulled in to the
    // last body cell, (4, 3).
    grid.setColCount(5);
    grid.setRowCount(4);
    QCOMPARE(grid.selectedCol(), 4);
    QCOMPARE(grid.selectedRow(), 3);
}

void TestRankGrid::screenReaderReadsTheMatrix()
{
    RankGrid grid;
    fill(grid, 3);
    grid.setSelectedCell(3, 2);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Table);
    QVERIFY(!iface->text(QAccessible::Name).isEmpty());
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    // The table covers only the body: a 4×4 grid gives 3×3. Table cell (r, c) maps to grid cell (c
    // + 1, r + 1).
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->columnCount(), 3);

    // Body coordinates: the table's row 1, column 0 is the grid's cell (1, 2).
    QAccessibleInterface* cell = table->cellAt(1, 0);
    QVERIFY(cell);
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("1.2"));
    QAccessibleTableCellInterface* cellInfo = cell->tableCellInterface();
    QVERIFY(cellInfo);
    QCOMPARE(cellInfo->rowIndex(), 1);
    QCOMPARE(cellInfo->columnIndex(), 0);
    QCOMPARE(cell->parent(), iface);
    // Row 3 is past the table's last row 2, so no interface is returned.
    QVERIFY(!table->cellAt(3, 0));

    // The fixed row and column are the headers, read with the members' numbers.
    grid.setCell(1, 0, QStringLiteral("первый"));
    const QList<QAccessibleInterface*> columnHeaders = cellInfo->columnHeaderCells();
    const QList<QAccessibleInterface*> rowHeaders = cellInfo->rowHeaderCells();
    QCOMPARE(columnHeaders.size(), 1);
    QCOMPARE(rowHeaders.size(), 1);
    QCOMPARE(columnHeaders.first()->role(), QAccessible::ColumnHeader);
    QCOMPARE(columnHeaders.first()->text(QAccessible::Name), QStringLiteral("первый"));
    QCOMPARE(rowHeaders.first()->role(), QAccessible::RowHeader);
    QCOMPARE(rowHeaders.first()->text(QAccessible::Name), QStringLiteral("2"));
    // Description index 2 is grid column 3. Row description 0 is grid row 1.
    QCOMPARE(table->columnDescription(2), QStringLiteral("3"));
    QCOMPARE(table->rowDescription(0), QStringLiteral("1"));

    // Every cell is a child, row by row, headers included; each finds its own index.
    QCOMPARE(iface->childCount(), 16);
    QCOMPARE(iface->child(6)->text(QAccessible::Name), QStringLiteral("2.1"));
    QCOMPARE(iface->child(4)->role(), QAccessible::RowHeader);
    QCOMPARE(iface->indexOfChild(cell), 9);
    QCOMPARE(iface->indexOfChild(rowHeaders.first()), 8);

    // The table follows the grid's size.
    grid.setColCount(3);
    // With three columns there are 3 × 4 = 12 children and an index is row × 3 + column. Child 7
    // is column 1 of row 2, which reads "1.2".
    QCOMPARE(table->columnCount(), 2);
    QCOMPARE(iface->childCount(), 12);
    QCOMPARE(iface->child(7)->text(QAccessible::Name), QStringLiteral("1.2"));
}

void TestRankGrid::screenReaderFollowsTheSelection()
{
    ShownGrid shown(4);
    QVERIFY(shown.ready());
    RankGrid& grid = shown.grid;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&grid);
    QAccessibleTableInterface* table = iface->tableInterface();
    QCOMPARE(table->selectedCellCount(), 1);
    // The starting selection (1, 1) appears as the table's cell (0, 0).
    QCOMPARE(table->selectedCells().first(), table->cellAt(0, 0));

    shown.click(3, 4);
    QVERIFY(grid.hasFocus());
    const QList<QAccessibleInterface*> selected = table->selectedCells();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->text(QAccessible::Name), QStringLiteral("3.4"));
    QVERIFY(selected.first()->state().selected);
    QVERIFY(selected.first()->state().focused);
    QVERIFY(selected.first()->tableCellInterface()->isSelected());
    // The clicked cell is both selected and the focus child. The previous cell loses its selected
    // state.
    QCOMPARE(iface->focusChild(), selected.first());
    QVERIFY(!table->cellAt(0, 0)->state().selected);

    // A hit test at the cell's place on screen finds it.
    const QPoint centre = selected.first()->rect().center();
    QCOMPARE(iface->childAt(centre.x(), centre.y()), selected.first());
}

void TestRankGrid::rendersARankMatrix()
{
    RankGrid grid;
    fill(grid, 25);
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 25; ++col)
            grid.setCell(col, row, col == row ? QString() : QString::number((col * 7 + row * 3) % 25 + 1));
    }
    const QColor navy(0, 0, 128);
    grid.setDrawCellHandler(
        [&grid, navy](QPainter& painter, int col, int row, const QRect& rect, bool selected, bool fixed) {
            QFont font = grid.font();
            if (fixed) {
                painter.fillRect(rect, grid.palette().button());
                font.setBold(true);
                painter.setPen(navy);
            } else if (selected) {
                painter.fillRect(rect, grid.palette().highlight());
                painter.setPen(Qt::white);
            } else {
                painter.fillRect(rect, grid.palette().base());
                font.setPointSize(8);
                painter.setPen(Qt::black);
            }
            painter.setFont(font);
            painter.drawText(rect, Qt::AlignCenter, grid.cell(col, row));
        });
    grid.resize(grid.sizeHint());
    grid.setSelectedCell(4, 3);
    const QImage image = grid.grab().toImage();
    // When the variable is set, the picture is saved to the path it names, for inspection by eye.
    if (qEnvironmentVariableIsSet("KOLTRA_RANKGRID_PNG"))
        image.save(qEnvironmentVariable("KOLTRA_RANKGRID_PNG"));

    // The bold two-digit numbers of the fixed row and column show whole: their ink keeps off the cells' edges.
    const QPoint offset = grid.viewport()->geometry().topLeft();
    // Both probed cells hold two-digit headers. They are checked for visibility first because the
    // grid at its hint does not show the whole matrix.
    for (const QPoint& at : {QPoint(12, 0), QPoint(0, 18)}) {
        QVERIFY(grid.isCellVisible(at.x(), at.y()));
        const QRect cell = grid.cellRect(at.x(), at.y()).translated(offset);
        QRect ink;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Anti-aliased navy text has pixels dominated by blue. The union of those pixels
                // gives the ink's bounding box.
                if (pixel.blue() > 90 && pixel.red() < 90 && pixel.green() < 90)
                    ink |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!ink.isEmpty());
        // The ink must stay at least one pixel inside the cell on every side, so no digit is cut
        // by the cell's edge.
        QVERIFY2(cell.adjusted(1, 1, -1, -1).contains(ink),
                 qPrintable(QStringLiteral("cell %1,%2").arg(at.x()).arg(at.y())));
    }
}

void TestRankGrid::angleLabelStandsUpright()
{
    AngleLabel label(QStringLiteral("Кто оценивает"));
    const QSize hint = label.sizeHint();
    const QFontMetrics metrics = label.fontMetrics();
    // Text turned upright makes the hint tall and narrow. The height covers the text's advance,
    // and the width holds one line but less than two.
    QVERIFY(hint.height() > hint.width());
    QVERIFY(hint.height() >= metrics.horizontalAdvance(label.text()));
    QVERIFY(hint.width() >= metrics.height());
    QVERIFY(hint.width() < 2 * metrics.height());

    label.setText(QStringLiteral("Кто оценивает и кого"));
    QVERIFY(label.sizeHint().height() > hint.height());
    // Longer text grows only the height.
    QCOMPARE(label.sizeHint().width(), hint.width());

    // The drawn text runs up the widget, in the middle of a taller one.
    label.resize(hint.width(), label.sizeHint().height() + 100);
    // `QPalette(Qt::black, Qt::white)` gives black text on a filled white background, so dark
    // pixels are exactly the text.
    label.setAutoFillBackground(true);
    label.setPalette(QPalette(Qt::black, Qt::white));
    const QImage image = label.grab().toImage();
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!ink.isEmpty());
    QVERIFY2(ink.height() > 3 * ink.width(), qPrintable(QStringLiteral("%1×%2").arg(ink.width()).arg(ink.height())));
    QVERIFY(qAbs(ink.center().y() - image.height() / 2) < 6);
    // 100 extra pixels split about equally above and below, so centred text leaves more than 40
    // pixels at each end.
    QVERIFY(ink.top() > 40 && image.height() - ink.bottom() > 40);
}

void TestRankGrid::angleLabelIsReadByItsText()
{
    AngleLabel label(QStringLiteral("Кто оценивает"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&label);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Кто оценивает"));
    label.setText(QStringLiteral("Кого оценивают"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Кого оценивают"));
    // An accessible name set explicitly takes precedence over the label's text.
    label.setAccessibleName(QStringLiteral("Подпись оси"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Подпись оси"));
}

void TestRankGrid::viewPicturesDiffer()
{
    const QStringList names{QStringLiteral("view-group"), QStringLiteral("view-experts"),
                            QStringLiteral("view-member-group"), QStringLiteral("view-group-member"),
                            QStringLiteral("view-experts-member")};
    // Each icon must render at exactly 16 and 32 pixels. No two of the five may be pixel-equal at
    // the same size; sizes are compared only among themselves.
    for (int side : {16, 32}) {
        QVector<QImage> images;
        for (const QString& name : names) {
            const QIcon icon(QStringLiteral(":/icons/%1.svg").arg(name));
            const QImage image = icon.pixmap(side, side).toImage();
            QVERIFY2(!image.isNull() && image.size() == QSize(side, side), qPrintable(name));
            for (const QImage& other : std::as_const(images))
                QVERIFY2(image != other, qPrintable(QStringLiteral("%1 at %2 px").arg(name).arg(side)));
            images.append(image);
        }
    }
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot. The moc
// include is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRankGrid)
#include "tst_rankgrid.moc"
