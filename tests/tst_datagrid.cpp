// The data grid: sort markers and title clicks, two-level and vertical titles, the footer row, check boxes and
// cell colours, editing with a cell check, fixed columns, readable text and what a screen reader gets, on small
// tables in the in-memory store.

#include "store/MemTable.h"
#include "support/TestSupport.h"
#include "widgets/DataGrid.h"
#include "widgets/GridDelegate.h"
#include "widgets/GridHeader.h"

#include <QAccessible>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace TestSupport;

namespace {

// A throw-away table of people in the in-memory store, read through a dataset.
class PeopleTable
{
public:
    explicit PeopleTable(int rows = 3)
    {
        folder.db().exec(QStringLiteral("create table Memory.People (N integer, FIO text, IsMember integer, "
                                        "IsExpert integer, Rang integer, Ball integer)"));
        for (int n = 1; n <= rows; ++n)
            add(n, QStringLiteral("Член группы %1").arg(n), n % 2, n == 1 ? 1 : 0);
        open();
    }
    void add(int n, const QString& fio, int isMember, int isExpert)
    {
        folder.db().exec(QStringLiteral("insert into Memory.People values (:n, :fio, :m, :e, :n, :b)"),
                         {{QStringLiteral("n"), n},
                          {QStringLiteral("fio"), fio},
                          {QStringLiteral("m"), isMember},
                          {QStringLiteral("e"), isExpert},
                          {QStringLiteral("b"), 10 * n}});
    }
    void open(const QString& order = QStringLiteral("N"))
    {
        dataset.close();
        dataset.setSql(QStringLiteral("select * from Memory.People order by ") + order);
        dataset.open();
    }

    ProgramFolder folder;
    Dataset dataset{folder.db(), QStringLiteral("People")};
};

GridColumn column(const QString& field, const QString& title, int width, bool sortable = false)
{
    GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    c.sortable = sortable;
    return c;
}

// The member list's shape: number, name, two check boxes with a footer of sums under them.
QVector<GridColumn> memberColumns()
{
    QVector<GridColumn> columns{column(QStringLiteral("N"), QStringLiteral("№ по списку"), 71, true),
                                column(QStringLiteral("FIO"), QStringLiteral("Ф.И.О."), 230, true),
                                column(QStringLiteral("IsMember"), QStringLiteral("Участник"), 78, true),
                                column(QStringLiteral("IsExpert"), QStringLiteral("Эксперт"), 69, true),
                                column(QStringLiteral("Ball"), QStringLiteral("Комментарии"), 200)};
    columns[1].footer = GridColumn::Footer::Text;
    columns[1].footerText = QStringLiteral("Всего:");
    columns[1].footerAlignment = Qt::AlignRight;
    for (int c : {2, 3}) {
        columns[c].kind = GridColumn::Kind::CheckBox;
        columns[c].alignment = Qt::AlignCenter;
        columns[c].footer = GridColumn::Footer::Sum;
        columns[c].footerField = columns.at(c).field;
    }
    return columns;
}

// The results grid's shape: two-level titles and vertical ones.
QVector<GridColumn> resultColumns()
{
    QVector<GridColumn> columns{
        column(QStringLiteral("N"), QStringLiteral("№"), 22),
        column(QStringLiteral("FIO"), QStringLiteral("Ф.И.О."), 137, true),
        column(QStringLiteral("IsMember"), QStringLiteral("Участник"), 20),
        column(QStringLiteral("IsExpert"), QStringLiteral("Эксперт"), 22),
        column(QStringLiteral("Rang"), QStringLiteral("Оценка способностей|Ранг"), 54, true),
        column(QStringLiteral("Ball"), QStringLiteral("Оценка способностей|Абс. значение"), 68),
        column(QStringLiteral("Rang"), QStringLiteral("Оценка моральных качеств|Ранг"), 48),
        column(QStringLiteral("Ball"), QStringLiteral("Оценка моральных качеств|Абс. значение"), 81)};
    columns[1].footer = GridColumn::Footer::Text;
    columns[1].footerText = QStringLiteral("Всего:");
    columns[1].footerAlignment = Qt::AlignRight;
    for (int c : {2, 3}) {
        columns[c].kind = GridColumn::Kind::CheckBox;
        columns[c].verticalTitle = true;
        columns[c].footer = GridColumn::Footer::Sum;
        columns[c].footerField = columns.at(c).field;
    }
    return columns;
}

// A marker as the cases write it: "-" unmarked, "D1" down with sort index 1, "U2" up with index 2.
QString markerCode(const SortMarkers& markers, int column)
{
    switch (markers.marker(column)) {
    case SortMarker::None:
        return markers.sortIndex(column) == 0 ? QStringLiteral("-") : QStringLiteral("?");
    case SortMarker::Down:
        return QStringLiteral("D%1").arg(markers.sortIndex(column));
    case SortMarker::Up:
        return QStringLiteral("U%1").arg(markers.sortIndex(column));
    }
    return {};
}

// The footer row, found as a screen reader finds it.
QWidget* footerOf(DataGrid& grid)
{
    for (QWidget* child : grid.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->accessibleName() == QStringLiteral("Итоги"))
            return child;
    }
    return nullptr;
}

QPoint titleCentre(DataGrid& grid, int column)
{
    return grid.titleHeader()->titleRect(column).center();
}

// The manual score entry's shape: number and name fixed on the left, two integer scores typed in.
struct ScoreTable
{
    ScoreTable()
    {
        table.create();
        const QStringList names{QStringLiteral("Алексеев Дмитрий"), QStringLiteral("Борисова Анна"),
                                QStringLiteral("Волков Илья")};
        for (int i = 0; i < names.size(); ++i)
            table.append({{QStringLiteral("ID_Men"), 5 + i},
                          {QStringLiteral("NumberInList"), i + 1},
                          {QStringLiteral("Men_Name"), names.at(i)},
                          {QStringLiteral("Ball_C"), 3},
                          {QStringLiteral("Ball_M"), 4}});
        table.setIndexName(QStringLiteral("DataTest_TableIndex1"));
    }
    static QVector<GridColumn> columns()
    {
        QVector<GridColumn> c{column(QStringLiteral("NumberInList"), QStringLiteral("№ по списку"), 71),
                              column(QStringLiteral("Men_Name"), QStringLiteral("Ф.И.О."), 200),
                              column(QStringLiteral("Ball_C"), QStringLiteral("Способности"), 90),
                              column(QStringLiteral("Ball_M"), QStringLiteral("Моральные качества"), 120)};
        for (int i : {0, 2, 3})
            c[i].kind = GridColumn::Kind::Integer;
        for (int i : {0, 1, 2, 3}) // the fixed ones stay read-only all the same
            c[i].editable = true;
        return c;
    }
    // A stored score of the member with ID_Men `id`.
    QVariant stored(const QString& field, int id)
    {
        return folder.db().scalar(
            QStringLiteral("select %1 from Memory.InputDataTest where ID_Men = :id").arg(field),
            {{QStringLiteral("id"), id}});
    }

    ProgramFolder folder;
    MemTable table{folder.db(),
                   QStringLiteral("InputDataTest"),
                   {{QStringLiteral("ID_Men"), MemTable::FieldType::Integer},
                    {QStringLiteral("NumberInList"), MemTable::FieldType::Integer},
                    {QStringLiteral("Men_Name"), MemTable::FieldType::Text},
                    {QStringLiteral("Ball_C"), MemTable::FieldType::Integer},
                    {QStringLiteral("Ball_M"), MemTable::FieldType::Integer}},
                   {{QStringLiteral("DataTest_TableIndex1"), QStringLiteral("NumberInList"), false}}};
};

// A grid on screen (the score entry's, unless given another), with the focus in it and a line edit beside it to take
// the focus away.
struct EntryWindow
{
    explicit EntryWindow(ScoreTable& scores) : EntryWindow(scores.table, ScoreTable::columns(), 2) {}
    EntryWindow(Dataset& data, const QVector<GridColumn>& columns, int fixedColumns,
                DataGrid::ColumnSizing sizing = DataGrid::ColumnSizing::Fixed)
    {
        grid = new DataGrid(&window);
        grid->bind(&data, columns, sizing);
        grid->setFixedColumns(fixedColumns);
        other = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(other);
        window.resize(600, 300);
        window.show();
        window.activateWindow();
    }
    bool ready()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        grid->setFocus();
        return true;
    }

    QWidget window;
    DataGrid* grid = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

class TestDataGrid : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initKoltraResources(); }

    void sortMarkerCycles_data();
    void sortMarkerCycles();
    void setOnlyAndReset();
    void titleClicksMoveMarkersBeforeTheSignal();
    void footerShowsTextsAndSumsOverAllRows();
    void footerKeepsTheLastRowReachable();
    void cellColoursFollowTheShownOrder();
    void checkBoxesAreCentredAndReadOnly();
    void twoLevelTitlesShareUpperCells();
    void verticalTitlesMakeTheHeaderTaller();
    void titlesThatDoNotFitShowTips();
    void rendersAllFeatures();
    void typedScoresLandInTheTable();
    void refusedScoreKeepsTheOldValue();
    void refusalMessageBoxShowsOnce();
    void scoreCellsTakeDigitsOnly_data();
    void scoreCellsTakeDigitsOnly();
    void listsOfReadOnlyDatasetsAreNotEdited();
    void fixedColumnsStayWhenScrolledSideways();
    void textReadsOnDarkAndLightRows();
    void sortStateAndFooterReachAScreenReader();
    void keyboardSortsByTheCurrentColumn();
    void focusIsFramedAndToldWithItsCell();
};

void TestDataGrid::sortMarkerCycles_data()
{
    // Columns 0, 1 and 2 are sortable, column 3 is not. "^" marks a click with Ctrl held.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("first plain click marks down") << QStringList{"0"} << QStringList{"D1", "-", "-", "-"};
    QTest::newRow("second plain click turns up") << QStringList{"0", "0"} << QStringList{"U1", "-", "-", "-"};
    QTest::newRow("plain clicks never unmark") << QStringList{"0", "0", "0"} << QStringList{"D1", "-", "-", "-"};
    QTest::newRow("plain click clears the others") << QStringList{"0", "^1", "2"} << QStringList{"-", "-", "D1", "-"};
    QTest::newRow("plain click on a second marked column advances it alone")
        << QStringList{"0", "^1", "1"} << QStringList{"-", "U1", "-", "-"};
    QTest::newRow("ctrl appends") << QStringList{"0", "^1", "^2"} << QStringList{"D1", "D2", "D3", "-"};
    QTest::newRow("ctrl on the first marker keeps its index")
        << QStringList{"0", "^1", "^0"} << QStringList{"U1", "D2", "-", "-"};
    QTest::newRow("ctrl cycle back to none moves the others up")
        << QStringList{"0", "^1", "^0", "^0"} << QStringList{"-", "D1", "-", "-"};
    QTest::newRow("ctrl removal from the middle renumbers those behind")
        << QStringList{"0", "^1", "^2", "^1", "^1"} << QStringList{"D1", "-", "D2", "-"};
    QTest::newRow("ctrl click with nothing marked") << QStringList{"^1"} << QStringList{"-", "D1", "-", "-"};
    QTest::newRow("plain click after a ctrl removal")
        << QStringList{"0", "^0", "^0", "0"} << QStringList{"D1", "-", "-", "-"};
    QTest::newRow("non-sortable column ignored")
        << QStringList{"0", "^1", "3", "^3"} << QStringList{"D1", "D2", "-", "-"};
}

void TestDataGrid::sortMarkerCycles()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, expected);

    SortMarkers markers;
    markers.reset(4);
    for (int c : {0, 1, 2})
        markers.setSortable(c, true);
    for (const QString& click : clicks) {
        const bool ctrl = click.startsWith(QLatin1Char('^'));
        markers.click(click.mid(ctrl ? 1 : 0).toInt(), ctrl);
    }

    QStringList actual;
    for (int c = 0; c < 4; ++c)
        actual.append(markerCode(markers, c));
    QCOMPARE(actual, expected);
    // The order the owner sorts by agrees with the indexes shown.
    const QVector<int> ordered = markers.orderedColumns();
    QCOMPARE(markers.markedCount(), int(ordered.size()));
    for (int i = 0; i < ordered.size(); ++i)
        QCOMPARE(markers.sortIndex(ordered.at(i)), i + 1);
}

void TestDataGrid::setOnlyAndReset()
{
    SortMarkers markers;
    markers.reset(3);
    markers.setSortable(0, true);
    markers.setSortable(1, true);
    markers.click(0, false);
    markers.click(1, true);

    markers.setOnly(1, SortMarker::Up);
    QCOMPARE(markerCode(markers, 0), QStringLiteral("-"));
    QCOMPARE(markerCode(markers, 1), QStringLiteral("U1"));
    markers.click(1, false); // the cycle goes on from the marker that was set
    QCOMPARE(markerCode(markers, 1), QStringLiteral("D1"));

    markers.setOnly(0, SortMarker::None);
    QCOMPARE(markers.markedCount(), 0);
    QCOMPARE(markers.marker(1), SortMarker::None);

    markers.click(0, false);
    markers.reset(3);
    QCOMPARE(markers.markedCount(), 0);
    QVERIFY(!markers.isSortable(0));
    markers.click(0, false);
    QCOMPARE(markers.markedCount(), 0);
}

void TestDataGrid::titleClicksMoveMarkersBeforeTheSignal()
{
    PeopleTable people;
    DataGrid grid;
    grid.bind(&people.dataset, memberColumns(), DataGrid::ColumnSizing::Fill);
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    people.dataset.setRecNo(2);

    QStringList seen; // the markers as the owner finds them when the signal arrives
    connect(&grid, &DataGrid::titleButtonClicked, &grid,
            [&](int column) { seen.append(QString::number(column) + markerCode(grid.sortMarkers(), column)); });
    QWidget* titles = grid.horizontalHeader()->viewport();

    QTest::mouseClick(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(grid, 1));
    QCOMPARE(seen, QStringList{"1D1"});
    QTest::mouseClick(titles, Qt::LeftButton, Qt::ControlModifier, titleCentre(grid, 2));
    QCOMPARE(seen, (QStringList{"1D1", "2D2"}));
    QCOMPARE(markerCode(grid.sortMarkers(), 1), QStringLiteral("D1"));
    QTest::mouseClick(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(grid, 2));
    QCOMPARE(seen.last(), QStringLiteral("2U1"));
    QCOMPARE(markerCode(grid.sortMarkers(), 1), QStringLiteral("-"));

    // A title that is not sortable is no button.
    QTest::mouseClick(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(grid, 4));
    QCOMPARE(seen.size(), 3);
    QCOMPARE(grid.sortMarkers().markedCount(), 1);

    // Released over another title: no click, as with a button.
    QTest::mousePress(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(grid, 0));
    QTest::mouseMove(titles, titleCentre(grid, 1));
    QTest::mouseRelease(titles, Qt::LeftButton, Qt::NoModifier, titleCentre(grid, 1));
    QCOMPARE(seen.size(), 3);

    // Title clicks neither select a column nor move the current row.
    QCOMPARE(people.dataset.recNo(), 2);
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid.selectionModel()->selectedRows().first().row(), 1);
}

void TestDataGrid::footerShowsTextsAndSumsOverAllRows()
{
    PeopleTable people(5); // IsMember 1,0,1,0,1; IsExpert only the first
    DataGrid grid;
    grid.bind(&people.dataset, memberColumns(), DataGrid::ColumnSizing::Fill);
    grid.setFooterVisible(true);
    grid.resize(600, 120); // fewer rows on screen than in the dataset
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const QStringList expected{"", "Всего:", "3", "1", ""};
    QStringList texts;
    for (int c = 0; c < 5; ++c)
        texts.append(grid.footerText(c));
    QCOMPARE(texts, expected);
    QWidget* footer = footerOf(grid);
    QVERIFY(footer);
    QCOMPARE(footer->accessibleDescription(), QStringLiteral("Всего:; 3; 1"));

    // The sums follow the dataset's content when it is re-run.
    people.add(6, QStringLiteral("Новый"), 1, 1);
    people.open(QStringLiteral("FIO"));
    QCOMPARE(grid.footerText(2), QStringLiteral("4"));
    QCOMPARE(grid.footerText(3), QStringLiteral("2"));

    people.folder.db().exec(QStringLiteral("delete from Memory.People"));
    people.open();
    QCOMPARE(grid.footerText(1), QStringLiteral("Всего:"));
    QCOMPARE(grid.footerText(2), QStringLiteral("0"));
    people.dataset.close();
    QCOMPARE(grid.footerText(3), QStringLiteral("0"));

    // Hidden again, the rows take the footer's place.
    const int withFooter = grid.viewport()->height();
    grid.setFooterVisible(false);
    QVERIFY(grid.viewport()->height() > withFooter);
}

void TestDataGrid::footerKeepsTheLastRowReachable()
{
    PeopleTable people(30);
    DataGrid grid;
    grid.bind(&people.dataset, memberColumns());
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setFooterVisible(true); // on a grid already on screen

    // The footer sits right under the rows and above the horizontal scroll bar.
    QWidget* footer = footerOf(grid);
    QVERIFY(footer);
    QVERIFY(footer->isVisible());
    QCOMPARE(footer->geometry().top(), grid.viewport()->geometry().bottom() + 1);
    QCOMPARE(footer->width(), grid.viewport()->width());
    QVERIFY(grid.horizontalScrollBar()->isVisible());
    QVERIFY(footer->geometry().bottom() < grid.horizontalScrollBar()->mapTo(&grid, QPoint(0, 0)).y());

    // Scrolled to the end, the last row is wholly above the footer.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    const QRect last = grid.visualRect(grid.model()->index(29, 0));
    QVERIFY(last.isValid());
    QVERIFY2(last.bottom() < grid.viewport()->height(), "the last row is hidden behind the footer");
}

void TestDataGrid::cellColoursFollowTheShownOrder()
{
    PeopleTable people(4);
    DataGrid grid;
    grid.bind(&people.dataset, memberColumns(), DataGrid::ColumnSizing::Fill);
    grid.resize(600, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const QColor odd(255, 255, 255);
    const QColor even(255, 255, 200);
    QVector<QPair<int, int>> asked;
    grid.setCellParams([&](int recNo, int column, QColor& background) {
        asked.append({recNo, column});
        background = recNo % 2 == 0 ? even : odd;
    });
    grid.grab();
    QVERIFY(asked.contains(qMakePair(1, 0)));
    QVERIFY(asked.contains(qMakePair(4, 4)));

    people.open(QStringLiteral("N desc")); // another order: the first row shown is again record 1
    QCOMPARE(grid.cellBackground(0, 1), odd);
    QCOMPARE(grid.cellBackground(1, 1), even);
    QCOMPARE(grid.cellBackground(2, 3), odd);

    // What is painted: the colour on other rows, the highlight over it on the selected row.
    people.dataset.setRecNo(2);
    const QImage image = grid.viewport()->grab().toImage();
    const int x = grid.columnViewportPosition(1) + 1;
    auto pixel = [&](int row) { return image.pixelColor(x, grid.rowViewportPosition(row) + 2); };
    QCOMPARE(pixel(0), odd);
    QCOMPARE(pixel(2), odd);
    QCOMPARE(pixel(3), even);
    QCOMPARE(pixel(1), grid.palette().color(QPalette::Active, QPalette::Highlight));

    // Without a callback the rows take the grid's base colour.
    grid.setCellParams({});
    grid.setRowBackground(QColor(10, 20, 30));
    QCOMPARE(grid.cellBackground(3, 0), QColor(10, 20, 30));
}

void TestDataGrid::checkBoxesAreCentredAndReadOnly()
{
    PeopleTable people(3); // rows 0 and 2: members, row 1: not
    DataGrid grid;
    grid.bind(&people.dataset, memberColumns(), DataGrid::ColumnSizing::Fill);
    const QColor background(250, 230, 120);
    grid.setCellParams([&](int, int, QColor& colour) { colour = background; });
    grid.resize(600, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    people.dataset.setRecNo(3); // the rows looked at are not selected

    const QModelIndex checked = grid.model()->index(0, 2);
    const QModelIndex unchecked = grid.model()->index(1, 2);
    QCOMPARE(checked.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(checked.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Да"));

    const QImage image = grid.viewport()->grab().toImage();
    const QRect cell = grid.visualRect(checked);
    QCOMPARE(image.pixelColor(cell.left() + 1, cell.top() + 1), background);
    QVERIFY(image.pixelColor(cell.center()) != background); // the box itself, in the middle
    QCOMPARE(image.pixelColor(cell.left() + 3, cell.center().y()), background);
    QVERIFY(image.copy(cell) != image.copy(grid.visualRect(unchecked)));

    // A click on the box changes nothing, on screen or in the store.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualRect(unchecked).center());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.visualRect(checked).center());
    QCOMPARE(unchecked.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(checked.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(people.folder.db().scalar(QStringLiteral("select sum(IsMember) from Memory.People")).toInt(), 2);
}

void TestDataGrid::twoLevelTitlesShareUpperCells()
{
    PeopleTable people;
    DataGrid oneLevel;
    oneLevel.bind(&people.dataset, memberColumns());
    DataGrid twoLevels;
    QVector<GridColumn> columns = resultColumns();
    for (int c : {2, 3})
        columns[c].verticalTitle = false; // only the bands count here
    // The same upper title after a different column starts a band of its own.
    columns.append(column(QStringLiteral("Ball"), QStringLiteral("Оценка способностей|Снова"), 60));
    twoLevels.bind(&people.dataset, columns);
    for (DataGrid* grid : {&oneLevel, &twoLevels}) {
        grid->resize(700, 200);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid));
    }

    GridHeader* header = twoLevels.titleHeader();
    const int band = header->bandHeight();
    QCOMPARE(oneLevel.horizontalHeader()->height(), band);
    QCOMPARE(header->height(), 2 * band);

    const QVector<GridHeader::TitleBand> bands = header->titleBands();
    QCOMPARE(bands.size(), 3);
    QCOMPARE(bands.at(0).text, QStringLiteral("Оценка способностей"));
    QCOMPARE(qMakePair(bands.at(0).firstColumn, bands.at(0).lastColumn), qMakePair(4, 5));
    QCOMPARE(bands.at(1).text, QStringLiteral("Оценка моральных качеств"));
    QCOMPARE(qMakePair(bands.at(1).firstColumn, bands.at(1).lastColumn), qMakePair(6, 7));
    QCOMPARE(qMakePair(bands.at(2).firstColumn, bands.at(2).lastColumn), qMakePair(8, 8));

    // One merged upper cell over both columns; their own titles in the lower band; one-level titles span both.
    const QRect upper = header->upperTitleRect(4);
    QCOMPARE(header->upperTitleRect(5), upper);
    QCOMPARE(upper.left(), twoLevels.columnViewportPosition(4));
    QCOMPARE(upper.right(), twoLevels.columnViewportPosition(5) + twoLevels.columnWidth(5) - 1);
    QCOMPARE(upper.height(), band);
    QCOMPARE(header->titleRect(5), QRect(twoLevels.columnViewportPosition(5), band, twoLevels.columnWidth(5), band));
    QCOMPARE(header->titleRect(1), QRect(twoLevels.columnViewportPosition(1), 0, twoLevels.columnWidth(1), 2 * band));
    QVERIFY(header->upperTitleRect(1).isNull());

    // A screen reader reads both levels, without the separator.
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(&twoLevels)->tableInterface();
    QVERIFY(table);
    const auto titleCells = table->cellAt(0, 5)->tableCellInterface()->columnHeaderCells();
    QCOMPARE(titleCells.size(), 1);
    QCOMPARE(titleCells.first()->text(QAccessible::Name), QStringLiteral("Оценка способностей, Абс. значение"));

    // A click in the upper band is no title click; in the lower band it is.
    QSignalSpy clicks(&twoLevels, &DataGrid::titleButtonClicked);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, upper.center());
    QCOMPARE(clicks.size(), 0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, header->titleRect(4).center());
    QCOMPARE(clicks.size(), 1);

    // A hidden column leaves the band to its shown neighbour.
    twoLevels.setColumnHidden(5, true);
    QCOMPARE(header->titleBands().at(0).lastColumn, 4);
    QCOMPARE(header->upperTitleRect(4).width(), twoLevels.columnWidth(4));
}

void TestDataGrid::verticalTitlesMakeTheHeaderTaller()
{
    PeopleTable people;
    DataGrid across;
    QVector<GridColumn> columns = memberColumns();
    across.bind(&people.dataset, columns);
    DataGrid turned;
    for (int c : {2, 3})
        columns[c].verticalTitle = true;
    turned.bind(&people.dataset, columns);
    DataGrid results;
    results.bind(&people.dataset, resultColumns());
    for (DataGrid* grid : {&across, &turned, &results}) {
        grid->setTitleStyle(Qt::darkBlue, true);
        grid->resize(700, 200);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid));
    }

    const QFontMetrics bold(turned.horizontalHeader()->font());
    QVERIFY(bold.horizontalAdvance(QStringLiteral("Участник")) > across.horizontalHeader()->height());
    QVERIFY(turned.horizontalHeader()->height() > across.horizontalHeader()->height());
    QVERIFY(turned.horizontalHeader()->height() > bold.horizontalAdvance(QStringLiteral("Участник")));
    // Beside two-level titles a vertical one spans both bands and still fits.
    QVERIFY(results.horizontalHeader()->height() > bold.horizontalAdvance(QStringLiteral("Участник")));
    QCOMPARE(results.titleHeader()->titleRect(2).height(), results.horizontalHeader()->height());

    // A bolder font is measured again.
    const int boldHeight = turned.horizontalHeader()->height();
    turned.setTitleStyle(Qt::darkBlue, false);
    QTRY_VERIFY(turned.horizontalHeader()->height() < boldHeight);
}

void TestDataGrid::titlesThatDoNotFitShowTips()
{
    PeopleTable people;
    DataGrid grid;
    grid.bind(&people.dataset, resultColumns());
    grid.resize(700, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    GridHeader* header = grid.titleHeader();

    auto tipAt = [&](const QPoint& pos) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, pos, header->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(header->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(header->titleRect(1).center()), QString()); // "Ф.И.О." fits
    QCOMPARE(tipAt(header->titleRect(5).center()), QStringLiteral("Абс. значение"));
    QCOMPARE(tipAt(header->upperTitleRect(6).center()), QStringLiteral("Оценка моральных качеств"));
    grid.setColumnWidth(1, 20);
    QCOMPARE(tipAt(header->titleRect(1).center()), QStringLiteral("Ф.И.О."));
    QToolTip::hideText();
}

void TestDataGrid::rendersAllFeatures()
{
    PeopleTable people(6);
    DataGrid grid;
    grid.bind(&people.dataset, resultColumns(), DataGrid::ColumnSizing::Fill);
    grid.setTitleStyle(Qt::darkBlue, true);
    grid.setFooterVisible(true);
    grid.setCellParams([](int recNo, int, QColor& background) {
        background = recNo % 2 == 0 ? QColor(255, 255, 225) : QColor(Qt::white);
    });
    grid.resize(449, 260);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    GridHeader* header = grid.titleHeader();

    const QImage unmarked = header->viewport()->grab().toImage();
    grid.sortMarkers().setOnly(4, SortMarker::Up);
    grid.sortMarkers().click(1, true);
    header->viewport()->update();
    const QImage marked = header->viewport()->grab().toImage();
    // The markers appear at the right end of the marked titles only.
    const QRect rang = header->titleRect(4);
    const QRect right(rang.right() - rang.width() / 3, rang.top(), rang.width() / 3, rang.height());
    QVERIFY(marked.copy(right) != unmarked.copy(right));
    const QRect plain = header->titleRect(6);
    QCOMPARE(marked.copy(plain), unmarked.copy(plain));

    const QImage image = grid.grab().toImage();
    if (qEnvironmentVariableIsSet("KOLTRA_GRID_PNG"))
        image.save(qEnvironmentVariable("KOLTRA_GRID_PNG"));
    // The footer has the colour of buttons, under the rows.
    const QPoint footerPoint = grid.viewport()->geometry().bottomLeft() + QPoint(2, 4);
    QCOMPARE(image.pixelColor(footerPoint), grid.palette().color(QPalette::Button));
}

void TestDataGrid::typedScoresLandInTheTable()
{
    ScoreTable scores;
    EntryWindow w(scores);
    QVERIFY(w.ready());
    DataGrid* grid = w.grid;
    QVERIFY(grid->isEditingGrid());
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectItems);

    // The cursor starts on the first score: the fixed number and name are no place for it.
    grid->setCurrentCell(0, 0);
    QCOMPARE(grid->currentColumn(), 2);
    QVERIFY(grid->isEditing());
    QCOMPARE(grid->editor()->text(), QStringLiteral("3"));

    // Typed over, written when the cursor moves down; the dataset's cursor follows the rows.
    typeText(grid->editor(), QStringLiteral("7"));
    QCOMPARE(scores.stored(QStringLiteral("Ball_C"), 5).toInt(), 3); // not before leaving the cell
    QTest::keyClick(grid->editor(), Qt::Key_Down);
    QCOMPARE(scores.stored(QStringLiteral("Ball_C"), 5).toInt(), 7);
    QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("7"));
    QCOMPARE(scores.table.recNo(), 2);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2));

    // Right at the end of the text moves to the next score and writes; Left from the first score stays there.
    typeText(grid->editor(), QStringLiteral("12"));
    QTest::keyClick(grid->editor(), Qt::Key_Right);
    QCOMPARE(scores.stored(QStringLiteral("Ball_C"), 6).toInt(), 12);
    QCOMPARE(grid->currentColumn(), 3);
    QTest::keyClick(grid->editor(), Qt::Key_Left);
    QTest::keyClick(grid->editor(), Qt::Key_Left);
    QCOMPARE(grid->currentColumn(), 2);

    // Escape takes the typing back; Enter writes and walks down a row.
    typeText(grid->editor(), QStringLiteral("9"));
    QTest::keyClick(grid->editor(), Qt::Key_Escape);
    QCOMPARE(grid->editor()->text(), QStringLiteral("12"));
    typeText(grid->editor(), QStringLiteral("10"));
    QTest::keyClick(grid->editor(), Qt::Key_Return);
    QCOMPARE(scores.stored(QStringLiteral("Ball_C"), 6).toInt(), 10);
    QCOMPARE(grid->currentIndex(), grid->model()->index(2, 2));

    // Leaving the grid writes what was typed; the editor is there again when the focus comes back.
    typeText(grid->editor(), QStringLiteral("8"));
    QTest::mouseClick(w.other, Qt::LeftButton);
    QVERIFY(w.other->hasFocus());
    QCOMPARE(scores.stored(QStringLiteral("Ball_C"), 7).toInt(), 8);
    grid->setFocus();
    QVERIFY(grid->isEditing());
    QCOMPARE(grid->editor()->text(), QStringLiteral("8"));

    // An emptied score is stored as no score; a click on another cell writes, like a key.
    grid->setCurrentCell(0, 3);
    QTest::keyClick(grid->editor(), Qt::Key_Backspace);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(grid->model()->index(2, 3)).center());
    QVERIFY(scores.stored(QStringLiteral("Ball_M"), 5).isNull());
    QCOMPARE(grid->currentIndex(), grid->model()->index(2, 3));

    // A form's own walk: commit, then move.
    typeText(grid->editor(), QStringLiteral("6"));
    QVERIFY(grid->commitEdit());
    QCOMPARE(scores.stored(QStringLiteral("Ball_M"), 7).toInt(), 6);
    // A value the program writes shows in the open editor.
    scores.table.setValueAt(2, scores.table.fieldIndex(QStringLiteral("Ball_M")), 2);
    QCOMPARE(grid->editor()->text(), QStringLiteral("2"));
    // The fixed columns took nothing.
    QCOMPARE(scores.stored(QStringLiteral("NumberInList"), 5).toInt(), 1);
}

void TestDataGrid::refusedScoreKeepsTheOldValue()
{
    ScoreTable scores;
    EntryWindow w(scores);
    DataGrid* grid = w.grid;
    QVector<QVariantList> asked;
    grid->setCellCheck([&](int recNo, int column, const QVariant& value) {
        asked.append({recNo, column, value});
        return !value.isNull() && value.toInt() <= 10;
    });
    QVERIFY(w.ready());
    grid->setCurrentCell(1, 3);

    // Refused on the way down: the stored and the shown value stay.
    typeText(grid->editor(), QStringLiteral("11"));
    QTest::keyClick(grid->editor(), Qt::Key_Down);
    QCOMPARE(asked, (QVector<QVariantList>{{2, 3, 11}}));
    QCOMPARE(scores.stored(QStringLiteral("Ball_M"), 6).toInt(), 4);
    QCOMPARE(grid->model()->index(1, 3).data().toString(), QStringLiteral("4"));

    // Refused by a form's commit: false, and the editor shows the old value again.
    typeText(grid->editor(), QStringLiteral("15"));
    QVERIFY(!grid->commitEdit());
    QCOMPARE(grid->editor()->text(), QStringLiteral("4"));
    QCOMPARE(scores.stored(QStringLiteral("Ball_M"), 7).toInt(), 4);
    // Leaving the grid with an empty cell: refused too.
    QTest::keyClick(grid->editor(), Qt::Key_Backspace);
    QTest::mouseClick(w.other, Qt::LeftButton);
    QCOMPARE(asked.last(), (QVariantList{3, 3, QVariant()}));
    QCOMPARE(scores.stored(QStringLiteral("Ball_M"), 7).toInt(), 4);

    // An unchanged value is not asked about; an accepted one is written.
    asked.clear();
    grid->setFocus();
    QVERIFY(grid->commitEdit());
    QVERIFY(asked.isEmpty());
    typeText(grid->editor(), QStringLiteral("10"));
    QVERIFY(grid->commitEdit());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(scores.stored(QStringLiteral("Ball_M"), 7).toInt(), 10);
}

void TestDataGrid::refusalMessageBoxShowsOnce()
{
    // A real modal message box from the check takes the focus from the editor while the value is being written.
    ScoreTable scores;
    EntryWindow w(scores);
    int shown = 0;
    w.grid->setCellCheck([&](int, int, const QVariant&) {
        ++shown;
        whenShown<QMessageBox>([](QMessageBox* box) { box->accept(); });
        QMessageBox::warning(&w.window, QStringLiteral("Ошибка"), QStringLiteral("Неверная оценка!"));
        return false;
    });
    QWidget::setTabOrder(w.other, w.grid); // the line edit first: a window without a focus child would pick it
    QVERIFY(w.ready());
    w.grid->setCurrentCell(0, 2);
    typeText(w.grid->editor(), QStringLiteral("99"));
    QTest::keyClick(w.grid->editor(), Qt::Key_Down);
    QCOMPARE(shown, 1);
    QCOMPARE(scores.stored(QStringLiteral("Ball_C"), 5).toInt(), 3);
    QCOMPARE(w.grid->currentIndex(), w.grid->model()->index(1, 2));
    // The window manager gives the window back its activation; the focus is where it was, in the grid.
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QVERIFY(w.grid->isEditing());

    typeText(w.grid->editor(), QStringLiteral("98"));
    QTest::mouseClick(w.other, Qt::LeftButton);
    QCOMPARE(shown, 2);
    QCOMPARE(scores.stored(QStringLiteral("Ball_C"), 6).toInt(), 3);
    QCOMPARE(w.grid->editor()->text(), QStringLiteral("3"));
}

void TestDataGrid::scoreCellsTakeDigitsOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("refusals");
    // A refused key takes back the typing (the stored 3 shows again, selected): what follows starts a new value, so
    // "2,5" can never become 25.
    QTest::newRow("digits") << "25" << false << "25" << 0;
    QTest::newRow("minus sign") << "-5" << false << "5" << 1;
    QTest::newRow("plus sign") << "+4" << false << "4" << 1;
    QTest::newRow("decimal point") << "2.5" << false << "5" << 1;
    QTest::newRow("decimal comma") << "2,5" << false << "5" << 1;
    QTest::newRow("exponent") << "1e3" << false << "3" << 1;
    QTest::newRow("letters and spaces") << "о 7" << false << "7" << 2;
    QTest::newRow("comma alone") << "," << false << "3" << 1;
    QTest::newRow("pasted digits with the line break of a copied cell") << "12\n" << true << "12" << 0;
    QTest::newRow("pasted fraction") << "7,5" << true << "3" << 1;
}

void TestDataGrid::scoreCellsTakeDigitsOnly()
{
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, shown);
    QFETCH(int, refusals);
    ScoreTable scores;
    EntryWindow w(scores);
    QVERIFY(w.ready());
    QSignalSpy refused(w.grid, &DataGrid::inputRefused);
    w.grid->setCurrentCell(0, 2);
    QTest::keyClick(w.grid->editor(), Qt::Key_Backspace);
    if (pasted) {
        QGuiApplication::clipboard()->setText(typed);
        QTest::keyClick(w.grid->editor(), Qt::Key_V, Qt::ControlModifier);
    } else {
        typeText(w.grid->editor(), typed);
    }
    QCOMPARE(w.grid->editor()->text(), shown);
    QCOMPARE(refused.size(), refusals);
    if (refusals > 0)
        QCOMPARE(refused.first().value(0).toInt(), 2);
    QVERIFY(w.grid->commitEdit());
    QCOMPARE(scores.stored(QStringLiteral("Ball_C"), 5).toString(), shown);
}

void TestDataGrid::listsOfReadOnlyDatasetsAreNotEdited()
{
    // Columns marked editable over a query: a list as before, and typing searches no cell into the store.
    PeopleTable people;
    QVector<GridColumn> columns = memberColumns();
    columns[4].editable = true;
    DataGrid grid;
    grid.bind(&people.dataset, columns);
    grid.show();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setCurrentCell(0, 4);
    QVERIFY(!grid.isEditingGrid());
    QVERIFY(!grid.isEditing());
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(!(grid.model()->flags(grid.model()->index(0, 4)) & Qt::ItemIsEditable));
    QVERIFY(!grid.model()->setData(grid.model()->index(0, 4), 99));
    QTest::keyClick(&grid, Qt::Key_9);
    QCOMPARE(people.folder.db().scalar(QStringLiteral("select Ball from Memory.People where N = 1")).toInt(), 10);

    // A table not yet made is not editable either; made, it is.
    ScoreTable scores;
    MemTable later(scores.folder.db(), QStringLiteral("Later"), {{QStringLiteral("Ball_C")}});
    GridColumn score = column(QStringLiteral("Ball_C"), QStringLiteral("Способности"), 90);
    score.editable = true;
    DataGrid entry;
    entry.bind(&later, {score});
    QVERIFY(!entry.isEditingGrid());
    later.create();
    later.append({{QStringLiteral("Ball_C"), 1}});
    QVERIFY(entry.isEditingGrid());
    QCOMPARE(entry.selectionBehavior(), QAbstractItemView::SelectItems);
}

void TestDataGrid::fixedColumnsStayWhenScrolledSideways()
{
    PeopleTable people(4);
    DataGrid grid;
    QVector<GridColumn> columns = memberColumns();
    for (int i = 0; i < 3; ++i)
        columns.append(column(QStringLiteral("Rang"), QStringLiteral("Ранг %1").arg(i + 1), 150));
    grid.bind(&people.dataset, columns);
    grid.setFooterVisible(true);
    grid.setFixedColumns(2);
    grid.resize(450, 220);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTableView* fixed = grid.fixedView();
    QVERIFY(fixed && fixed->isVisible());
    const int fixedWidth = grid.columnWidth(0) + grid.columnWidth(1);
    QCOMPARE(fixed->width(), fixedWidth);
    QVERIFY(fixed->isColumnHidden(2) && !fixed->isColumnHidden(1));

    const QRect strip(grid.viewport()->geometry().left(), 0, fixedWidth, grid.height() - 20);
    const QRect beside(strip.right() + 1, 0, 100, strip.height());
    const QImage before = grid.grab().toImage();
    QScrollBar* sideways = grid.horizontalScrollBar();
    QVERIFY(sideways->maximum() > 0);
    sideways->setValue(sideways->maximum());
    const QImage after = grid.grab().toImage();
    QCOMPARE(after.copy(strip), before.copy(strip)); // titles, names and footer text in place
    QVERIFY(after.copy(beside) != before.copy(beside));

    // Scrolled down, the fixed rows go along with the others.
    people.dataset.setRecNo(4);
    QCOMPARE(fixed->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
    // A title click on a fixed column sorts like one on the grid.
    QSignalSpy clicks(&grid, &DataGrid::titleButtonClicked);
    auto* fixedTitles = static_cast<GridHeader*>(fixed->horizontalHeader());
    QTest::mouseClick(fixedTitles->viewport(), Qt::LeftButton, Qt::NoModifier, fixedTitles->titleRect(1).center());
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.first().first().toInt(), 1);
    // A column brought in by the keys is not left under the fixed ones.
    grid.setCurrentCell(0, 2);
    QCOMPARE(grid.columnViewportPosition(2), fixedWidth);
}

void TestDataGrid::textReadsOnDarkAndLightRows()
{
    QCOMPARE(GridDelegate::textColorOn(Qt::white), QColor(Qt::black));
    QCOMPARE(GridDelegate::textColorOn(QColor(255, 255, 225)), QColor(Qt::black)); // tooltip yellow
    QCOMPARE(GridDelegate::textColorOn(QColor(160, 160, 160)), QColor(Qt::black));
    QCOMPARE(GridDelegate::textColorOn(Qt::black), QColor(Qt::white));
    QCOMPARE(GridDelegate::textColorOn(QColor(0, 0, 128)), QColor(Qt::white)); // navy
    QCOMPARE(GridDelegate::textColorOn(QColor(128, 0, 0)), QColor(Qt::white)); // maroon
    QCOMPARE(GridDelegate::textColorOn(QColor(90, 90, 90)), QColor(Qt::white));

    // Painted: white letters on a dark row, black on a light one, the highlight's text colour on the selected row.
    PeopleTable people(3);
    DataGrid grid;
    grid.bind(&people.dataset, memberColumns());
    grid.setCellParams([](int recNo, int, QColor& background) {
        background = recNo == 1 ? QColor(0, 0, 100) : QColor(230, 230, 230);
    });
    grid.resize(600, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    people.dataset.setRecNo(3);
    const QImage image = grid.viewport()->grab().toImage();
    auto hasColour = [&](int row, const QColor& colour) {
        const QRect cell = grid.visualRect(grid.model()->index(row, 1));
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    QVERIFY(hasColour(0, Qt::white));
    QVERIFY(!hasColour(0, Qt::black));
    QVERIFY(hasColour(1, Qt::black));
    QVERIFY(!hasColour(1, Qt::white));
    QVERIFY(hasColour(2, grid.palette().color(QPalette::Active, QPalette::HighlightedText)));

    // The open editor of a score on a dark row writes in white.
    ScoreTable scores;
    EntryWindow w(scores);
    w.grid->setRowBackground(QColor(40, 40, 90));
    QVERIFY(w.ready());
    w.grid->setCurrentCell(0, 2);
    QCOMPARE(w.grid->editor()->palette().color(QPalette::Base), QColor(40, 40, 90));
    QCOMPARE(w.grid->editor()->palette().color(QPalette::Text), QColor(Qt::white));
}

void TestDataGrid::sortStateAndFooterReachAScreenReader()
{
    PeopleTable people(3); // IsMember 1,0,1; IsExpert only the first
    DataGrid grid;
    grid.bind(&people.dataset, memberColumns(), DataGrid::ColumnSizing::Fill);
    grid.setFooterVisible(true);
    grid.resize(600, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(&grid)->tableInterface();
    QVERIFY(table);
    auto title = [&](int column) {
        return table->cellAt(0, column)->tableCellInterface()->columnHeaderCells().first()->text(QAccessible::Name);
    };
    QCOMPARE(title(1), QStringLiteral("Ф.И.О."));
    grid.clickTitle(1);
    QCOMPARE(title(1), QStringLiteral("Ф.И.О., сортировка по убыванию"));
    grid.clickTitle(1);
    QCOMPARE(title(1), QStringLiteral("Ф.И.О., сортировка по возрастанию"));
    grid.clickTitle(0, Qt::ControlModifier);
    QCOMPARE(title(1), QStringLiteral("Ф.И.О., сортировка по возрастанию, номер 1"));
    QCOMPARE(title(0), QStringLiteral("№ по списку, сортировка по убыванию, номер 2"));
    // A list where the down marker sorts ascending says so.
    grid.setDescendingMarker(SortMarker::Up);
    QCOMPARE(title(0), QStringLiteral("№ по списку, сортировка по возрастанию, номер 2"));

    QWidget* footer = footerOf(grid);
    QVERIFY(footer);
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(footer);
    QVERIFY(row);
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Итоги"));
    QCOMPARE(row->childCount(), 3);
    QStringList names;
    for (int i = 0; i < row->childCount(); ++i) {
        QAccessibleInterface* cell = row->child(i);
        QCOMPARE(cell->parent(), row);
        QCOMPARE(row->indexOfChild(cell), i);
        QVERIFY(footer->rect().contains(footer->mapFromGlobal(cell->rect().center())));
        names.append(cell->text(QAccessible::Name));
    }
    QCOMPARE(names, (QStringList{"Всего:", "Участник: 2", "Эксперт: 1"}));
    // The footer is the grid's last child, after the titles and cells, so that walking the list reaches it.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&grid);
    QCOMPARE(row->parent(), list);
    QCOMPARE(list->child(list->childCount() - 1), row);
    QCOMPARE(list->indexOfChild(row), list->childCount() - 1);
    QCOMPARE(list->childCount(), (3 + 1) * (table->columnCount() + 1) + 1);
    const QPoint sum = row->child(1)->rect().center();
    QCOMPARE(list->childAt(sum.x(), sum.y()), row);
    // The sums a screen reader gets follow the rows.
    people.add(4, QStringLiteral("Новый"), 1, 1);
    people.open();
    QCOMPARE(row->child(1)->text(QAccessible::Name), QStringLiteral("Участник: 3"));
    QCOMPARE(row->child(2)->text(QAccessible::Value), QStringLiteral("2"));
}

// The grid with the focus frames its current row (an editing grid its current cell) in two pixels of black or white,
// whichever stands out from the fill; a screen reader finds the focused cell where QTableView's focus notice says
// it is: (row + 1) × (columns + 1) + column + 1, after the titles and each row's hidden row header.
void TestDataGrid::focusIsFramedAndToldWithItsCell()
{
    PeopleTable people(3);
    EntryWindow shown(people.dataset, memberColumns(), 0, DataGrid::ColumnSizing::Fill);
    QVERIFY(shown.ready());
    DataGrid* grid = shown.grid;
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(people.dataset.recNo(), 2);
    const QModelIndex current = grid->currentIndex();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
    QAccessibleInterface* cell = list->focusChild();
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), current.data().toString());
    QVERIFY(cell->state().focused);
    QCOMPARE(list->indexOfChild(cell), (current.row() + 1) * (grid->model()->columnCount() + 1) + current.column() + 1);
    QCOMPARE(list->child(list->indexOfChild(cell)), cell);

    const auto pixel = [](QWidget* view, const QPoint& at) { return view->grab().toImage().pixelColor(at); };
    const QRect row = grid->visualRect(grid->model()->index(1, 1));
    const QColor highlight = grid->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor frame = GridDelegate::textColorOn(highlight);
    QCOMPARE(pixel(grid->viewport(), QPoint(row.center().x(), row.top())), frame);
    QCOMPARE(pixel(grid->viewport(), QPoint(row.center().x(), row.bottom() - 1)), frame);
    QCOMPARE(pixel(grid->viewport(), QPoint(grid->visualRect(grid->model()->index(1, 0)).left(), row.center().y())),
             frame);
    shown.other->setFocus();
    QCOMPARE(pixel(grid->viewport(), QPoint(row.center().x(), row.top())), highlight);

    // An editing grid frames the cell round its open editor, which keeps the cell's own colour.
    ScoreTable scores;
    EntryWindow entry(scores);
    QVERIFY(entry.ready());
    entry.grid->setCurrentCell(1, 2);
    QVERIFY(entry.grid->isEditing());
    const QRect edited = entry.grid->visualRect(entry.grid->model()->index(1, 2));
    QVERIFY(edited.contains(entry.grid->editor()->geometry()));
    QVERIFY(edited != entry.grid->editor()->geometry());
    for (const QPoint& edge : {QPoint(edited.center().x(), edited.top()), QPoint(edited.left(), edited.center().y()),
                               QPoint(edited.right(), edited.center().y())})
        QCOMPARE(pixel(entry.grid->viewport(), edge), frame);
    QCOMPARE(pixel(entry.grid->viewport(), QPoint(edited.center().x(), edited.top() + 3)),
             entry.grid->cellBackground(1, 2)); // the editor, above its text
    entry.other->setFocus();
    QCOMPARE(pixel(entry.grid->viewport(), QPoint(edited.center().x(), edited.top())), highlight);
}

void TestDataGrid::keyboardSortsByTheCurrentColumn()
{
    PeopleTable people(3);
    DataGrid grid;
    grid.bind(&people.dataset, memberColumns(), DataGrid::ColumnSizing::Fill);
    grid.resize(600, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    QSignalSpy clicks(&grid, &DataGrid::titleButtonClicked);

    // Right walks the current column along the row; F3 is a click on its title, Ctrl+F3 a Ctrl-click.
    grid.setCurrentCell(1, 0);
    QTest::keyClick(&grid, Qt::Key_Right);
    QCOMPARE(grid.currentColumn(), 1);
    QCOMPARE(people.dataset.recNo(), 2);
    QTest::keyClick(&grid, Qt::Key_F3);
    QCOMPARE(markerCode(grid.sortMarkers(), 1), QStringLiteral("D1"));
    QTest::keyClick(&grid, Qt::Key_F3);
    QCOMPARE(markerCode(grid.sortMarkers(), 1), QStringLiteral("U1"));
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_F3, Qt::ControlModifier);
    QCOMPARE(markerCode(grid.sortMarkers(), 2), QStringLiteral("D2"));
    QCOMPARE(markerCode(grid.sortMarkers(), 1), QStringLiteral("U1"));
    QCOMPARE(clicks.size(), 3);
    QCOMPARE(clicks.last().first().toInt(), 2);
    // A column without a title button: nothing happens.
    grid.setCurrentCell(1, 4);
    QTest::keyClick(&grid, Qt::Key_F3);
    QCOMPARE(clicks.size(), 3);

    // In an editing grid the key reaches the grid from the open editor.
    ScoreTable scores;
    EntryWindow w(scores);
    QVERIFY(w.ready());
    QVector<GridColumn> columns = ScoreTable::columns();
    columns[3].sortable = true;
    w.grid->bind(&scores.table, columns);
    w.grid->setCurrentCell(0, 3);
    QVERIFY(w.grid->isEditing());
    QTest::keyClick(w.grid->editor(), Qt::Key_F3);
    QCOMPARE(markerCode(w.grid->sortMarkers(), 3), QStringLiteral("D1"));
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
