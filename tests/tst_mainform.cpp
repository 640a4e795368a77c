// The main window's lists and commands: sorting by title clicks, enabling, row colours, footer, keys, removals and
// the dialogs it opens.

#include "app/MainFrm.h"
#include "databases/DBEdit_Frm.h"
#include "databases/Password_Frm.h"
#include "app/Option_Frm.h"
#include "assessment/Instr_Frm.h"
#include "assessment/Test_Frm.h"
#include "people/AddGroup_Frm.h"
#include "people/AddTester_Frm.h"
#include "people/PeopleRecords.h"
#include "platform/ErrorDisplay.h"
#include "platform/ProfileFile.h"
#include "platform/Shell.h"
#include "results/Result_Frm.h"
#include "support/TestSupport.h"
#include "platform/Placement.h"
#include "widgets/DataGrid.h"
#include "widgets/DesignScale.h"
#include "widgets/GridHeader.h"
#include "widgets/SortMarkers.h"

#include <QAccessible>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QScopeGuard>
#include <QtTest>

#include <sqlite3.h>

using namespace TestSupport;

namespace {

// A database with three groups: "Бета" with four members and their scores, "Альфа" with one member, "Пустая" empty.
void fillDemo(Database& db)
{
    // The one database row; MainFixture makes DB_ID 1 current.
    db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'База')"));
    // Group 12 has no date and no members; groupSortCycles relies on Бета, Альфа, Пустая being the
    // store's order.
    db.exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name, Date_Test, Comments) values "
                           "(10, 1, 'Бета', '2026-03-01', 'вторая'), (11, 1, 'Альфа', '2026-01-15', 'первая'), "
                           "(12, 1, 'Пустая', null, '')"));
    // Members 100, 102 and 103 are participants and 101 and 102 experts, which gives the footer's
    // counts of 3 and 2.
    db.exec(QStringLiteral(
        "insert into USER (Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert, Comments, IsMemberN, IsExpertN) "
        "values (100, 10, 1, 'Иванов Иван', 1, 0, '', 1, 0), (101, 10, 2, 'Петров Пётр', 0, 1, '', 0, 1), "
        "(102, 10, 3, 'Сидоров Сидор', 1, 1, '', 1, 1), (103, 10, 4, 'Агеев Антон', 1, 0, '', 1, 0), "
        "(110, 11, 1, 'Орлов Олег', 1, 0, '', 1, 0)"));
    // Every participant of "Бета" rated every member; the member of "Альфа" rated himself.
    for (int rater : {100, 102, 103})
        for (int rated : {100, 101, 102, 103})
            db.exec(QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M) "
                                   "values (10, %1, %2, 3, 3)")
                        .arg(rater)
                        .arg(rated));
    // With the 3 x 4 rows of group 10 this makes 13 score rows, the total beginTestRefusals
    // checks.
    db.exec(QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M) values (11, 110, 110, 0, 0)"));
}

// Builds a program folder with its database, fills it, makes database 1 current and only then
// creates and shows the main window; tests reach the lists through groups() and men().
struct MainFixture
{
    ProgramFolder folder;
    std::unique_ptr<TMain_Form> main;

    // Whatever the fill function writes, settings included, is in place before the window is
    // created.
    explicit MainFixture(const std::function<void(Database&)>& fill = fillDemo)
    {
        fill(folder.db());
        folder.dm().CurrentDB_ID = 1;
        main = std::make_unique<TMain_Form>();
        main->setDatabaseTitle(QStringLiteral("База"));
        main->show();
    }
    ~MainFixture()
    {
        // main may have been reset or replaced by a test, hence the check.
        if (main)
            main->close();
    }
    Dataset& groups() { return folder.dm().Group_Query; }
    Dataset& men() { return folder.dm().Men_Query; }
    qint64 count(const QString& sql) { return folder.db().scalar(sql).toLongLong(); }
    // Shortcuts reach the active window only.
    void press(QWidget* focus, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // QVERIFY here returns from press only; a failed activation is still recorded as the
        // test's failure but the key is then not sent.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        focus->setFocus();
        QTest::keyClick(focus, key, modifiers);
    }
};

void clickTitle(DataGrid* grid, int column, bool withCtrl)
{
    QHeaderView* header = grid->horizontalHeader();
    // The click lands in the middle of the section as it sits in the viewport, so a scrolled
    // header is hit correctly; a section at 120 of width 80 is clicked at x = 160.
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    // Header clicks are handled by the header's viewport, so the event goes there.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, withCtrl ? Qt::ControlModifier : Qt::NoModifier, centre);
}

// "2 ^1" clicks column 2, then Ctrl-clicks column 1.
void clickTitles(DataGrid* grid, const QString& steps)
{
    // Empty steps are skipped, so an empty string clicks nothing; "^1" sets withCtrl and mid(1)
    // leaves column "1".
    for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool withCtrl = step.startsWith(QLatin1Char('^'));
        clickTitle(grid, step.mid(withCtrl ? 1 : 0).toInt(), withCtrl);
    }
}

QString orderOf(const Dataset& query)
{
    // The collation that text fields name (checked with the order suffix) is left out here, for readable tables.
    const int at = query.sql().indexOf(QStringLiteral(" ORDER BY "));
    // 10 is the length of " ORDER BY "; with "... ORDER BY FIO COLLATE RU DESC" the result is "FIO
    // DESC", and a query without ORDER BY gives an empty string.
    return at < 0 ? QString() : query.sql().mid(at + 10).remove(QStringLiteral(" COLLATE RU"));
}

QStringList column(Dataset& query, const QString& field)
{
    QStringList values;
    // Values are read by row index, so the list follows the dataset's current order.
    for (int row = 0; row < query.recordCount(); ++row)
        values.append(query.valueAt(row, query.fieldIndex(field)).toString());
    return values;
}

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The window's placement goes to a test folder, not the user's.
        QStandardPaths::setTestModeEnabled(true);
        // initKoltraResources is called once here, before any test builds a window.
        initKoltraResources();
    }

    void storeFailureWhileListsRerunShowsOneMessage();
    void errorsAreExplained_data();
    void errorsAreExplained();
    void rowsGoneUnderAnotherCopy();
    void commandEnabling_data();
    void commandEnabling();
    void memberSortCycles_data();
    void memberSortCycles();
    void groupSortCycles_data();
    void groupSortCycles();
    void memberStaysSelectedAndColoursFollowTheOrder();
    void footerCountsParticipantsAndExperts();
    void titlesShowWholeAndMembersFillTheirList();
    void namesAndDatesShowWholeAtTheDefaultSize();
    void splitterWidthIsKeptWithinTheWindow_data();
    void splitterWidthIsKeptWithinTheWindow();
    void statusBarShowsTheGroupComment();
    void deleteKeyRemovesTheMemberWithItsScores();
    void removingAGroupTakesItsMembersAndScores();
    void removalQuestionsShortenTheName_data();
    void removalQuestionsShortenTheName();
    void quotedText_data();
    void quotedText();
    void realMessageBoxFitsTheScreen();
    void insertKeyAddsAMemberWhicheverListHasTheFocus();
    void manualEntryRefusesNonParticipants();
    void beginTestShowsTheInstructionThenThePass();
    void secondPassAsksFirst();
    void passHidesTheMainWindow();
    void beginTestRefusals();
    void addedGroupIsSelected();
    void resultsOpenForTheSelectedGroup();
    void optionsOkRereadsTheRowColours();
    void dialogsShowTheirWholeCaption_data();
    void dialogsShowTheirWholeCaption();
    void helpOpensOrSaysWhereItIs_data();
    void helpOpensOrSaysWhereItIs();
    void everyMenuAndItemHasAnAltLetterOfItsOwn();
    void shortcutsStartThePassEntryAndResults_data();
    void shortcutsStartThePassEntryAndResults();
    void splitterMovesFromTheKeyboard();
};

void TestMainForm::commandEnabling_data()
{
    // groupRow is the 1-based record number passed to setRecNo; in the store's order row 1 is Бета
    // with members and row 3 Пустая without.
    QTest::addColumn<int>("groupRow"); // 0: a database without groups
    QTest::addColumn<QStringList>("disabled");
    const QStringList memberCommands{
        "EditTest", "DelTest", "SeekTest", "BeginTest", "ResultTest", "InputDataTest_Action", "ExportList_Action",
        "NetSurvey_Action"};
    // With no groups, the group commands that need a selected group are disabled on top of all
    // member commands.
    QTest::newRow("no groups") << 0
                               << (QStringList{"GroupEdit_Action", "GroupDel_Action", "AddTest", "ImportList_Action",
                                               "GroupCopy_Action"} +
                                   memberCommands);
    QTest::newRow("group without members") << 3 << memberCommands;
    QTest::newRow("group with members") << 1 << QStringList();
}

void TestMainForm::commandEnabling()
{
    QFETCH(int, groupRow);
    QFETCH(QStringList, disabled);
    // For "no groups" the database holds only the DB row, so the group list opens empty.
    MainFixture f(groupRow == 0 ? std::function<void(Database&)>(
                                      [](Database& db) { db.exec("insert into DB (DB_ID, DB_Name) values (1, 'Б')"); })
                                : std::function<void(Database&)>(fillDemo));
    if (groupRow > 0)
        f.groups().setRecNo(groupRow);
    QStringList actual;
    // At least 17 actions must exist, so a window without its actions cannot pass with an empty
    // list; unnamed actions are not compared.
    const QList<QAction*> actions = f.main->findChildren<QAction*>();
    QVERIFY(actions.size() >= 17);
    for (QAction* action : actions) {
        if (!action->objectName().isEmpty() && !action->isEnabled())
            actual.append(action->objectName());
    }
    // Both lists are sorted so that the order findChildren returns does not matter.
    actual.sort();
    disabled.sort();
    QCOMPARE(actual, disabled);
}

void TestMainForm::memberSortCycles_data()
{
    // Column 0 sorts by NumberInList, 1 by FIO, 2 by IsMember, 3 by IsExpert; column 5 does not
    // sort.
    QTest::addColumn<QString>("clicks"); // column numbers; ^ holds Ctrl
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("firstFio");
    QTest::newRow("at opening") << ""
                                << "NumberInList"
                                << "Иванов Иван";
    // A plain click on a new member column sorts it descending first, and each further plain click
    // reverses it.
    QTest::newRow("name once: descending") << "1"
                                           << "FIO DESC"
                                           << "Сидоров Сидор";
    QTest::newRow("name twice: ascending") << "1 1"
                                           << "FIO"
                                           << "Агеев Антон";
    QTest::newRow("name thrice: descending again") << "1 1 1"
                                                   << "FIO DESC"
                                                   << "Сидоров Сидор";
    // The opening order is NumberInList ascending, so the first click on that column reverses it.
    QTest::newRow("number once: descending") << "0"
                                             << "NumberInList DESC"
                                             << "Агеев Антон";
    QTest::newRow("ctrl keeps the opening marker") << "^1"
                                                   << "NumberInList , FIO DESC"
                                                   << "Иванов Иван";
    QTest::newRow("participant, ctrl name") << "2 ^1"
                                            << "IsMember DESC , FIO DESC"
                                            << "Сидоров Сидор";
    // Ctrl on a column already in the order cycles it descending, ascending, removed: "2 ^1 ^2 ^2"
    // goes from IsMember DESC, FIO DESC to IsMember, FIO DESC and then to FIO DESC.
    QTest::newRow("ctrl participant again: ascending") << "2 ^1 ^2"
                                                       << "IsMember , FIO DESC"
                                                       << "Петров Пётр";
    QTest::newRow("ctrl participant thrice: removed") << "2 ^1 ^2 ^2"
                                                      << "FIO DESC"
                                                      << "Сидоров Сидор";
    // The plain click on 3 drops the earlier keys, so the final Ctrl adds FIO to IsExpert alone.
    QTest::newRow("plain click clears the others") << "2 ^1 3 ^1"
                                                   << "IsExpert DESC , FIO DESC"
                                                   << "Сидоров Сидор";
    QTest::newRow("comments are not sortable") << "5"
                                               << "NumberInList"
                                               << "Иванов Иван";
}

void TestMainForm::memberSortCycles()
{
    QFETCH(QString, clicks);
    QFETCH(QString, order);
    QFETCH(QString, firstFio);
    MainFixture f;
    clickTitles(f.main->Data_Grid, clicks);
    QCOMPARE(orderOf(f.men()), order);
    QCOMPARE(column(f.men(), QStringLiteral("FIO")).value(0), firstFio);
    if (clicks == QStringLiteral("2 ^1")) {
        // After "2 ^1", column 2 is the first sort key and column 1 the second, both descending;
        // column 0 lost its marker because the plain click replaced the opening order.
        const SortMarkers& markers = f.main->Data_Grid->sortMarkers();
        QCOMPARE(markers.marker(2), SortMarker::Down);
        QCOMPARE(markers.sortIndex(2), 1);
        QCOMPARE(markers.marker(1), SortMarker::Down);
        QCOMPARE(markers.sortIndex(1), 2);
        QCOMPARE(markers.marker(0), SortMarker::None);
    }
}

void TestMainForm::groupSortCycles_data()
{
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("at opening: the store's order") << ""
                                                   << "" << QStringList{"Бета", "Альфа", "Пустая"};
    // Unlike the member list, a first click on a group column sorts it ascending.
    QTest::newRow("name once: ascending") << "0"
                                          << "Group_Name" << QStringList{"Альфа", "Бета", "Пустая"};
    QTest::newRow("name twice: descending") << "0 0"
                                            << "Group_Name DESC" << QStringList{"Пустая", "Бета", "Альфа"};
    // The group without a date comes first, as SQLite puts NULL first in ascending order.
    QTest::newRow("date, ctrl name") << "1 ^0"
                                     << "Date_Test , Group_Name" << QStringList{"Пустая", "Альфа", "Бета"};
    QTest::newRow("comments are not sortable") << "2"
                                               << "" << QStringList{"Бета", "Альфа", "Пустая"};
}

void TestMainForm::groupSortCycles()
{
    QFETCH(QString, clicks);
    QFETCH(QString, order);
    QFETCH(QStringList, names);
    MainFixture f;
    // The second group is selected first, so the later check that record 1 is current shows the
    // selection moved to the new first row.
    f.groups().setRecNo(2);
    clickTitles(f.main->Group_Grid, clicks);
    QCOMPARE(orderOf(f.groups()), order);
    QCOMPARE(column(f.groups(), QStringLiteral("Group_Name")), names);
    if (!clicks.isEmpty() && order.isEmpty())
        return; // a click on a column that does not sort changes nothing
    if (!clicks.isEmpty()) {
        // The first group of the new order is selected and its members listed.
        QCOMPARE(f.groups().recNo(), 1);
        // The member query's Group_ID parameter equals the selected group's id: the member list
        // was re-run for it.
        QCOMPARE(f.men().param(QStringLiteral("Group_ID")), f.groups().value(QStringLiteral("Group_ID")));
    }
}

void TestMainForm::memberStaysSelectedAndColoursFollowTheOrder()
{
    MainFixture f([&](Database& db) {
        fillDemo(db);
        // The stored numbers keep red in the lowest byte, as the comparison with Qt::red below
        // shows.
        Settings::write(Settings::FirstColor, 0x0000FF);  // red
        Settings::write(Settings::SecondColor, 0x00FF00); // green
    });
    DataGrid* grid = f.main->Data_Grid;
    // Member 102 is selected before the three re-sorts and must stay selected after each.
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 102));
    for (const QString& clicks : {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2 ^3")}) {
        clickTitles(grid, clicks);
        QCOMPARE(f.men().asInteger(QStringLiteral("Men_ID")), 102);
        // The grid's current row is 0-based and recNo 1-based, hence the + 1.
        QCOMPARE(grid->currentIndex().row() + 1, f.men().recNo());
        for (int row = 0; row < f.men().recordCount(); ++row)
            QCOMPARE(grid->cellBackground(row, 1), row % 2 == 0 ? QColor(Qt::green) : QColor(Qt::red));
    }
}

void TestMainForm::footerCountsParticipantsAndExperts()
{
    MainFixture f;
    DataGrid* grid = f.main->Data_Grid;
    QCOMPARE(grid->footerText(1), QStringLiteral("Всего:"));
    // Column 2 counts participants (100, 102, 103) and column 3 experts (101, 102).
    QCOMPARE(grid->footerText(2), QStringLiteral("3"));
    QCOMPARE(grid->footerText(3), QStringLiteral("2"));
    f.groups().setRecNo(3);
    QVERIFY(f.men().isEmpty());
    QCOMPARE(grid->footerText(1), QStringLiteral("Всего:"));
    // An empty group shows zeros rather than blank cells.
    QCOMPARE(grid->footerText(2), QStringLiteral("0"));
    QCOMPARE(grid->footerText(3), QStringLiteral("0"));
}

void TestMainForm::titlesShowWholeAndMembersFillTheirList()
{
    MainFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.main.get()));
    for (DataGrid* grid : {f.main->Group_Grid, f.main->Data_Grid}) {
        int total = 0;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            // No column is narrower than its title needs.
            QVERIFY2(grid->columnWidth(c) >= grid->titleHeader()->titleWidthHint(c),
                     qPrintable(grid->objectName() + QString::number(c)));
            total += grid->columnWidth(c);
        }
        if (grid == f.main->Data_Grid)
            QCOMPARE(total, grid->viewport()->width());
        else
            QVERIFY(total > grid->viewport()->width()); // the group list keeps its widths and scrolls
    }
    // A much wider member list: the names get more room, the check-box columns none.
    DataGrid* members = f.main->Data_Grid;
    const int nameWidth = members->columnWidth(1);
    const int memberWidth = members->columnWidth(2);
    f.main->resize(1250, f.main->height());
    // The member list gets the splitter's width minus the 150 for groups and the handle, so both
    // panes and the handle fill the splitter.
    f.main->Splitter1->setSizes({150, f.main->Splitter1->width() - 150 - f.main->Splitter1->handleWidth()});
    QVERIFY(members->width() > 1000);
    QVERIFY(members->columnWidth(1) > nameWidth);
    QVERIFY(members->columnWidth(2) >= memberWidth);
    // The check-box column may not shrink, and may grow at most to the larger of its old width and
    // 78 design pixels.
    QVERIFY(members->columnWidth(2) <= qMax(memberWidth, DesignScale::scaled(78, members->font())));
}

namespace {
// The window's default size: nothing saved about its placement.
void forgetPlacement()
{
    // The "Form" group is removed from the settings Placement::userSettings returns, which test
    // mode keeps out of the user's own.
    Placement::userSettings()->remove(QStringLiteral("Form"));
}
} // namespace

void TestMainForm::namesAndDatesShowWholeAtTheDefaultSize()
{
    forgetPlacement();
    const QString longName = QStringLiteral("Константинопольская Александра Вячеславовна");
    MainFixture f([&](Database& db) {
        fillDemo(db);
        db.exec(QStringLiteral("update \"GROUP\" set Group_Name = 'Проектная группа 7Б' where Group_ID = 10"));
        // Enough members for a vertical scroll bar.
        for (int n = 5; n <= 40; ++n)
            db.exec(QStringLiteral("insert into USER (Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert, "
                                   "Comments, IsMemberN, IsExpertN) values (:id, 10, :n, :fio, 1, 0, '', 1, 0)"),
                    {{QStringLiteral("id"), 200 + n}, {QStringLiteral("n"), n}, {QStringLiteral("fio"), longName}});
    });
    QVERIFY(QTest::qWaitForWindowExposed(f.main.get()));
    // The design size grown with the font: larger than designed, as the font is.
    const QSize scaled = DesignScale::scaled(TMain_Form::DesignSize, f.main->font());
    QVERIFY(scaled.width() > TMain_Form::DesignSize.width());
    // The height equals the scaled design height exactly; the width may exceed the scaled design
    // width.
    QCOMPARE(f.main->height(), scaled.height());
    QVERIFY(f.main->width() >= scaled.width());

    DataGrid* members = f.main->Data_Grid;
    DataGrid* groups = f.main->Group_Grid;
    const auto fits = [](DataGrid* grid, int column, const QString& text) {
        // Text fits when its advance plus 6 pixels is within the column's width.
        return grid->fontMetrics().horizontalAdvance(text) + 6 <= grid->columnWidth(column);
    };
    // Run twice, at the default size and maximised; a failed QVERIFY returns from the lambda only.
    const auto checkLayout = [&] {
        QVERIFY(members->verticalScrollBar()->isVisible());
        QVERIFY2(fits(members, 1, longName), qPrintable(QString::number(members->columnWidth(1))));
        int widths = 0;
        for (int c = 0; c < members->model()->columnCount(); ++c)
            widths += members->columnWidth(c);
        QCOMPARE(widths, members->viewport()->width());
        // The check-box columns are as wide as their titles, no wider: the room went to the names.
        for (int c : {2, 3})
            QCOMPARE(members->columnWidth(c), members->titleHeader()->titleWidthHint(c));
        // The groups' names and dates are in view, whole, without scrolling sideways.
        for (int row = 0; row < groups->model()->rowCount(); ++row) {
            QVERIFY(fits(groups, 0, groups->model()->index(row, 0).data().toString()));
            QVERIFY(fits(groups, 1, groups->model()->index(row, 1).data().toString()));
        }
        QVERIFY(groups->columnWidth(1) >= groups->titleHeader()->titleWidthHint(1)); // "Дата опроса"
        // The date column ends within the viewport, so it is visible without horizontal scrolling.
        QVERIFY(groups->columnViewportPosition(1) + groups->columnWidth(1) <= groups->viewport()->width());
    };
    checkLayout();
    // Maximised, the names still show whole.
    const int unmaximized = f.main->width();
    // Widths before maximising, compared with those after it.
    const int membersWidth = members->width();
    const int groupsWidth = groups->width();
    const auto groupColumns = [groups] {
        return groups->columnWidth(0) + groups->columnWidth(1) + groups->columnWidth(2);
    };
    const int groupColumnsBefore = groupColumns();
    f.main->showMaximized();
    // Maximising goes through the window system, so the state and width are waited for instead of
    // read at once.
    QTRY_VERIFY(f.main->isMaximized());
    QTRY_VERIFY(f.main->width() > qMax(scaled.width() + 100, unmaximized));
    checkLayout();
    // The room the window gained went to the group list, and there, beyond its columns' widths, to the names.
    QCOMPARE(members->width(), membersWidth);
    // The group list grew by exactly what the window gained, and the member list not at all.
    QCOMPARE(groups->width(), groupsWidth + f.main->width() - unmaximized);
    // The group columns fill the wider viewport but never shrink below their earlier total.
    QCOMPARE(groupColumns(), qMax(groups->viewport()->width(), groupColumnsBefore));
}

void TestMainForm::splitterWidthIsKeptWithinTheWindow_data()
{
    // What was saved as the group list's width, and what it is at the next start (-1: as saved).
    QTest::addColumn<int>("saved");
    QTest::addColumn<QString>("expected");
    // "saved" keeps the saved width; "design" gives the member list the larger of its scaled
    // design width and its fitting width; "least groups" gives the group list 100 design pixels;
    // "least members" leaves the member list 300.
    QTest::newRow("as saved") << 300 << "saved";
    // Zero and a negative value are both treated as nothing saved.
    QTest::newRow("nothing saved") << 0 << "design";
    QTest::newRow("too narrow") << 5 << "least groups";
    QTest::newRow("too wide for the member list") << 5000 << "least members";
    QTest::newRow("negative") << -40 << "design";
}

void TestMainForm::splitterWidthIsKeptWithinTheWindow()
{
    QFETCH(int, saved);
    QFETCH(QString, expected);
    forgetPlacement();
    MainFixture f([&](Database& db) {
        fillDemo(db);
        Settings::write(Settings::Splitter, saved);
    });
    QVERIFY(QTest::qWaitForWindowExposed(f.main.get()));
    const QFont font = f.main->font();
    // The two panes' sum, without the handle.
    const int total = f.main->Splitter1->sizes().at(0) + f.main->Splitter1->sizes().at(1);
    const int groupWidth = f.main->Splitter1->sizes().at(0);
    if (expected == QLatin1String("saved"))
        QCOMPARE(groupWidth, saved);
    else if (expected == QLatin1String("design"))
        QCOMPARE(total - groupWidth,
                 qMax(DesignScale::scaled(TMain_Form::MemberListWidth, font), f.main->Data_Grid->fittingWidth()));
    else if (expected == QLatin1String("least groups"))
        QCOMPARE(groupWidth, DesignScale::scaled(100, font));
    else
        QCOMPARE(total - groupWidth, DesignScale::scaled(300, font));

    // What the window closes with is what the next one starts with.
    f.main->Splitter1->setSizes({250, total - 250});
    f.main->close();
    QCOMPARE(Settings::read(Settings::Splitter), 250);
    // Assigning a new window destroys the old one through the unique_ptr.
    f.main = std::make_unique<TMain_Form>();
    f.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.main.get()));
    QCOMPARE(f.main->Splitter1->sizes().at(0), 250);
}

void TestMainForm::statusBarShowsTheGroupComment()
{
    MainFixture f;
    // The status bar's first QLabel child is the one that shows the comment.
    const auto statusText = [&] { return f.main->Koltra_StatusBar->findChild<QLabel*>()->text(); };
    QCOMPARE(statusText(), QStringLiteral("вторая"));
    // Record 2 in the store's order is Альфа.
    f.groups().setRecNo(2);
    QCOMPARE(statusText(), QStringLiteral("первая"));
}

void TestMainForm::deleteKeyRemovesTheMemberWithItsScores()
{
    MainFixture f;
    MessageRecorder messages;
    // Member 102 is selected; he has both rated and been rated, so the counts below show both
    // kinds of score rows removed.
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 102));

    // "Нет" keeps everything.
    messages.answers.enqueue(QMessageBox::No);
    f.press(f.main->Group_Grid, Qt::Key_Delete);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].defaultButton, QMessageBox::No); // Enter alone removes nothing
    QCOMPARE(messages.shown[0].text,
             QStringLiteral("Удалить члена группы \"Сидоров Сидор\"?\n\nВместе с записью будут удалены все оценки, "
                            "выставленные этим участником, и все оценки, выставленные этому участнику другими членами "
                            "группы."));
    QCOMPARE(f.count("select count(*) from USER where Men_ID = 102"), 1);

    // The key acts on members even while the group list has the focus.
    f.press(f.main->Group_Grid, Qt::Key_Delete);
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(f.count("select count(*) from USER where Men_ID = 102"), 0);
    QCOMPARE(f.count("select count(*) from \"GROUP\""), 3);
    QCOMPARE(f.count("select count(*) from TEST where ID_Test = 102 or ID_Men = 102"), 0);
    QCOMPARE(f.count("select count(*) from TEST where ID_Group = 10"), 6); // two raters x three rated left
    QCOMPARE(f.count("select count(*) from TEST where ID_Group = 11"), 1);
    // The member after the removed one took its place and is selected.
    QCOMPARE(column(f.men(), QStringLiteral("FIO")), (QStringList{"Иванов Иван", "Петров Пётр", "Агеев Антон"}));
    // Member 103 was after 102 in the list, so he is selected now.
    QCOMPARE(f.men().asString(QStringLiteral("FIO")), QStringLiteral("Агеев Антон"));

    // Removing the last row selects the new last row.
    f.press(f.main->Data_Grid, Qt::Key_Delete);
    QCOMPARE(f.men().recordCount(), 2);
    QCOMPARE(f.men().asString(QStringLiteral("FIO")), QStringLiteral("Петров Пётр"));
}

void TestMainForm::removingAGroupTakesItsMembersAndScores()
{
    MainFixture f;
    MessageRecorder messages;
    messages.answers.enqueue(QMessageBox::No);
    // The queued No keeps the group.
    f.main->GroupDel_Action->trigger();
    QCOMPARE(f.count("select count(*) from \"GROUP\""), 3);

    // With no answer queued the second request removes Бета, its four members and its 12 score
    // rows, leaving one member and one score row.
    f.main->GroupDel_Action->trigger();
    QCOMPARE(messages.shown.size(), 2);
    QVERIFY(messages.shown[1].text.contains(QStringLiteral("\"Бета\"")));
    QCOMPARE(messages.shown[1].defaultButton, QMessageBox::No); // Enter alone removes nothing
    QCOMPARE(f.count("select count(*) from \"GROUP\" where Group_ID = 10"), 0);
    QCOMPARE(f.count("select count(*) from USER where Group_ID = 10"), 0);
    QCOMPARE(f.count("select count(*) from TEST where ID_Group = 10"), 0);
    QCOMPARE(f.count("select count(*) from USER"), 1);
    QCOMPARE(f.count("select count(*) from TEST"), 1);
    QCOMPARE(column(f.groups(), QStringLiteral("Group_Name")), (QStringList{"Альфа", "Пустая"}));
    // Альфа, first of the remaining groups in the store's order, is selected and its one member
    // listed.
    QCOMPARE(f.groups().asString(QStringLiteral("Group_Name")), QStringLiteral("Альфа"));
    QCOMPARE(column(f.men(), QStringLiteral("FIO")), QStringList{"Орлов Олег"});
}

void TestMainForm::removalQuestionsShortenTheName_data()
{
    QTest::addColumn<bool>("member");
    QTest::addColumn<QString>("question"); // %1: the name as quoted
    QTest::newRow("group") << false
                           << "Удалить группу \"%1\"?\n\nВместе с группой будут удалены все ее члены и результаты их "
                              "тестирования.";
    QTest::newRow("member") << true
                            << "Удалить члена группы \"%1\"?\n\nВместе с записью будут удалены все оценки, "
                               "выставленные этим участником, и все оценки, выставленные этому участнику другими "
                               "членами группы.";
}

void TestMainForm::removalQuestionsShortenTheName()
{
    QFETCH(bool, member);
    QFETCH(QString, question);
    // The name has a line break and 10000 more letters, far past the limit.
    const QString longName = QStringLiteral("Анна\nМария ") + QStringLiteral("я").repeated(10000);
    MainFixture f([&](Database& db) {
        fillDemo(db);
        db.exec(member ? QStringLiteral("update USER set FIO = :name where Men_ID = 100")
                       : QStringLiteral("update \"GROUP\" set Group_Name = :name where Group_ID = 10"),
                {{QStringLiteral("name"), longName}});
    });
    MessageRecorder messages;
    messages.answers.enqueue(QMessageBox::No);
    (member ? f.main->DelTest : f.main->GroupDel_Action)->trigger();
    QCOMPARE(messages.shown.size(), 1);
    // One line, 60 characters and an ellipsis.
    QCOMPARE(messages.shown[0].text, question.arg(QStringLiteral("Анна Мария ") + QStringLiteral("я").repeated(49) +
                                                  QStringLiteral("…")));
}

void TestMainForm::quotedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString smile = QStringLiteral("\U0001F600");
    QTest::newRow("short: as it is") << "Школа №5" << "Школа №5";
    // "\r\n" becomes one space, and a tab or a lone "\r" one space each.
    QTest::newRow("line breaks: spaces") << "7 «Б»\r\nкласс\tи\rещё" << "7 «Б» класс и ещё";
    QTest::newRow("60 characters: whole") << QString(60, u'ж') << QString(60, u'ж');
    // The emoji is two UTF-16 units but counts as one character; the one in the 60th place is kept
    // whole and the second replaced by the ellipsis.
    QTest::newRow("emoji in the 60th place: kept whole")
        << QString(59, u'ж') + smile + smile << QString(59, u'ж') + smile + QStringLiteral("…");
    // The space that would end the 60 characters is dropped, so the ellipsis follows the 59th
    // letter directly.
    QTest::newRow("a space at the cut: not before the ellipsis")
        << QString(59, u'ж') + QStringLiteral(" конец") << QString(59, u'ж') + QStringLiteral("…");
}

void TestMainForm::quotedText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Messages::quoted(text), expected);
}

void TestMainForm::realMessageBoxFitsTheScreen()
{
    // A long error text from elsewhere (not quoted): the real box is cut to the screen, its button stays on it.
    QRect area;
    QRect box;
    QRect button;
    // The callback records the real box's geometry and clicks Ok, which lets Messages::error
    // return.
    whenShown<QMessageBox>([&](QMessageBox* shown) {
        area = shown->screen()->availableGeometry();
        box = shown->frameGeometry();
        button = QRect(shown->button(QMessageBox::Ok)->mapToGlobal(QPoint()), shown->button(QMessageBox::Ok)->size());
        shown->button(QMessageBox::Ok)->click();
    });
    // 18 characters repeated 3000 times make a text of 54000 characters.
    Messages::error(nullptr, QStringLiteral("Ошибка"), QStringLiteral("длинное сообщение ").repeated(3000));
    QVERIFY(!area.isEmpty());
    QVERIFY2(box.height() <= area.height() && box.width() <= area.width(),
             qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
    // The Ok button lies wholly within the screen's available area.
    QVERIFY(area.contains(button));
}

void TestMainForm::insertKeyAddsAMemberWhicheverListHasTheFocus()
{
    MainFixture f;
    bool shown = false;
    whenShown<TAddTester_Form>([&](TAddTester_Form* dialog) {
        shown = true;
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("FIO_Edit")), QStringLiteral("Новиков Никита"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OK_But")), Qt::LeftButton);
    });
    // Insert from the group list opens the add dialog for the selected group.
    f.press(f.main->Group_Grid, Qt::Key_Insert);
    QVERIFY(shown);
    QCOMPARE(f.count("select count(*) from USER where Group_ID = 10"), 5);
    QCOMPARE(f.men().asString(QStringLiteral("FIO")), QStringLiteral("Новиков Никита"));
    // The new member is numbered 5, after the four already in group 10.
    QCOMPARE(f.men().asInteger(QStringLiteral("NumberInList")), 5);
    QCOMPARE(f.groups().asInteger(QStringLiteral("Group_ID")), 10);

    // Ctrl+Ins corrects the selected member, also from inside the member list.
    QString caption;
    whenShown<TAddTester_Form>([&](TAddTester_Form* dialog) {
        caption = dialog->windowTitle();
        // Esc cancels the correction, so the count stays at 5.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    f.press(f.main->Data_Grid, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(caption, QStringLiteral("Корректировка данных члена группы"));
    QCOMPARE(f.count("select count(*) from USER where Group_ID = 10"), 5);
}

void TestMainForm::manualEntryRefusesNonParticipants()
{
    MainFixture f;
    MessageRecorder messages;
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 101)); // an expert who did not take part
    // Three key combinations with Return, and the action below, make four attempts, each answered
    // with the same information message.
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier),
          Qt::KeyboardModifiers(Qt::AltModifier)})
        f.press(f.main->Data_Grid, Qt::Key_Return, modifiers);
    f.main->InputDataTest_Action->trigger();
    QCOMPARE(messages.shown.size(), 4);
    for (const Messages::Request& request : messages.shown) {
        QCOMPARE(request.caption, QStringLiteral("Информация"));
        QCOMPARE(request.text, QStringLiteral("Этот человек в тестировании не участвовал!"));
        QCOMPARE(request.icon, Messages::Icon::Information);
    }
    // Refusals leave member 101 selected.
    QCOMPARE(f.men().asInteger(QStringLiteral("Men_ID")), 101);
}

namespace {
void writeInstruction(const ProgramFolder& folder)
{
    // QVERIFY returns from this helper only; a failed open is still recorded for the test.
    QFile file(QDir(folder.path()).filePath(QStringLiteral("Instruct.rtf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi\\ansicpg1251{\\b \\'c8\\'ed\\'f1\\'f2\\'f0\\'f3\\'ea\\'f6\\'e8\\'ff}\\par}");
}
} // namespace

namespace {
// Answers "Выше" to every pair, continuing past the notice between the criteria; the number of answers given.
int answerAbove(TTest_Form* form)
{
    int answers = 0;
    // The cap of 100 ends the loop should the window never close; presses that pass the notice are
    // not counted.
    while (form->isVisible() && answers < 100) {
        if (form->findChild<QWidget*>(QStringLiteral("Continue_But"))->isVisible()) {
            QTest::keyClick(form->focusWidget(), Qt::Key_Return);
            continue;
        }
        QTest::keyClick(form->focusWidget(), '+');
        ++answers;
    }
    return answers;
}
} // namespace

void TestMainForm::beginTestShowsTheInstructionThenThePass()
{
    MainFixture f;
    writeInstruction(f.folder);
    MessageRecorder messages;
    QVERIFY(f.groups().locate(QStringLiteral("Group_ID"), 10));
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 101)); // not a participant: a pass is still allowed
    QString instruction;
    int answers = 0;
    whenShown<TInstr_Form>([&](TInstr_Form* dialog) {
        instruction = dialog->findChild<QTextBrowser*>(QStringLiteral("Instruct_RichEdit"))->toPlainText().trimmed();
        // Registered inside the instruction's callback, so it waits for the test window that Enter
        // opens.
        whenShown<TTest_Form>([&](TTest_Form* form) { answers = answerAbove(form); });
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    });
    f.main->BeginTest->trigger();
    QCOMPARE(instruction, QStringLiteral("Инструкция"));
    QCOMPARE(answers, 12); // four members: six pairs on each criterion
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Тестирование закончено")}); // a first pass: no question
    // One row per rated member of group 10, four in all.
    QCOMPARE(f.count("select count(*) from TEST where ID_Group = 10 and ID_Test = 101"), 4);
    // "Выше" every time: the first in the list is above everyone, the last below everyone.
    QCOMPARE(f.count("select Ball_C * 100 + Ball_M from TEST where ID_Test = 101 and ID_Men = 100"), 606);
    QCOMPARE(f.count("select Ball_C * 100 + Ball_M from TEST where ID_Test = 101 and ID_Men = 103"), 0);
    QCOMPARE(f.men().asInteger(QStringLiteral("Men_ID")), 101);
}

void TestMainForm::secondPassAsksFirst()
{
    MainFixture f;
    writeInstruction(f.folder);
    MessageRecorder messages;
    QVERIFY(f.groups().locate(QStringLiteral("Group_ID"), 10));
    // Member 100's sheet is four rows of 3 and 3.
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 100)); // has a sheet: 3, 3 for everyone
    const QString sheet = QStringLiteral("select group_concat(ID_Men || ':' || Ball_C || '/' || Ball_M) from "
                                         "(select * from TEST where ID_Group = 10 and ID_Test = 100 order by ID_Men)");
    const QString before = f.folder.db().scalar(sheet).toString();

    // No: nothing starts (no window appears) and the sheet stays.
    messages.answers.enqueue(QMessageBox::No);
    f.main->BeginTest->trigger();
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("У участника «Иванов Иван» уже есть оценки в этой группе. "
                                        "Провести оценивание заново? Прежние оценки будут заменены.")});
    QCOMPARE(messages.shown[0].caption, QStringLiteral("Подтверждение"));
    QCOMPARE(messages.shown[0].defaultButton, QMessageBox::No);
    // The sheet reads the same as before the No.
    QCOMPARE(f.folder.db().scalar(sheet).toString(), before);
    QVERIFY(f.main->isVisible());

    // Yes: the instruction, the pass, and the new sheet in place of the old.
    whenShown<TInstr_Form>([&](TInstr_Form* dialog) {
        whenShown<TTest_Form>([&](TTest_Form* form) { answerAbove(form); });
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    });
    f.main->BeginTest->trigger();
    QCOMPARE(messages.shown.size(), 3); // the question, then "Тестирование закончено"
    // The new sheet replaces the old: all "Выше" answers give 6, 4, 2 and 0 down the list.
    QCOMPARE(f.folder.db().scalar(sheet).toString(), QStringLiteral("100:6/6,101:4/4,102:2/2,103:0/0"));
}

void TestMainForm::passHidesTheMainWindow()
{
    MainFixture f;
    writeInstruction(f.folder);
    MessageRecorder messages;
    QVERIFY(f.groups().locate(QStringLiteral("Group_ID"), 10));
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 101));
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    // The geometry before the pass, compared once the window is back.
    const QRect placed = f.main->geometry();
    bool hiddenWithInstruction = false;
    bool hiddenDuringPass = false;
    QRect passFrame;
    QRect screen;
    whenShown<TInstr_Form>([&](TInstr_Form* dialog) {
        hiddenWithInstruction = !f.main->isVisible();
        whenShown<TTest_Form>([&](TTest_Form* form) {
            hiddenDuringPass = !f.main->isVisible();
            // The test window is waited for until its frame matches the screen's available area.
            QTRY_COMPARE(form->frameGeometry(), form->screen()->availableGeometry());
            passFrame = form->frameGeometry();
            screen = form->screen()->availableGeometry();
            QTest::keyClick(form->focusWidget(), '+');
            // One answer is given before the pass is broken off.
            form->close(); // "Прервать тестирование?" answered Yes
        });
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
    });
    f.main->BeginTest->trigger();
    QVERIFY(hiddenWithInstruction);
    QVERIFY(hiddenDuringPass);
    QCOMPARE(passFrame, screen);
    // The only message is the question on breaking off, with No as its default.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].defaultButton, QMessageBox::No);
    // Back as it was, with the keyboard in the member list on the rater.
    QVERIFY(f.main->isVisible());
    QCOMPARE(f.main->geometry(), placed);
    QTRY_COMPARE(QApplication::focusWidget(), f.main->Data_Grid);
    QCOMPARE(f.men().asInteger(QStringLiteral("Men_ID")), 101);
    // Hiding the main window during the pass leaves quitOnLastWindowClosed on.
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    // The broken-off pass stored no scores for member 101.
    QCOMPARE(f.count("select count(*) from TEST where ID_Test = 101"), 0);
}

void TestMainForm::beginTestRefusals()
{
    MainFixture f;
    MessageRecorder messages;
    // Without the instruction file the error names it and no window opens; the main window is back.
    QVERIFY(f.groups().locate(QStringLiteral("Group_ID"), 10));
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 101)); // no sheet yet: nothing to ask
    f.main->BeginTest->trigger();
    QVERIFY(f.main->isVisible());
    QCOMPARE(messages.shown.size(), 1);
    // The error names the instruction file's full path.
    QVERIFY(messages.shown.first().text.contains(QDir(f.folder.path()).filePath(QStringLiteral("Instruct.rtf"))));
    QCOMPARE(messages.shown.first().icon, Messages::Icon::Error);
    // A group of one has no pair: the user is told, and not even the instruction is shown.
    writeInstruction(f.folder);
    QVERIFY(f.groups().locate(QStringLiteral("Group_ID"), 11));
    QCOMPARE(f.men().recordCount(), 1);
    // The command is enabled for a group of one, and the refusal comes only when it runs.
    QVERIFY(f.main->BeginTest->isEnabled());
    f.main->BeginTest->trigger();
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown.last().caption, QStringLiteral("Информация"));
    QVERIFY(messages.shown.last().text.contains(QStringLiteral("не меньше двух")));
    // Still the 13 rows fillDemo wrote: neither refusal stored anything.
    QCOMPARE(f.count("select count(*) from TEST"), 13);
}

void TestMainForm::addedGroupIsSelected()
{
    MainFixture f;
    // The groups are sorted by name before the addition, so the new group's place in the list
    // tests the sort.
    clickTitle(f.main->Group_Grid, 0, false); // by name
    whenShown<TAddGroup_Form>([](TAddGroup_Form* dialog) {
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("GroupName_Edit")), QStringLiteral("Гамма"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OK_But")), Qt::LeftButton);
    });
    f.main->GroupAdd_Action->trigger();
    // Гамма lands in its sorted place between Бета and Пустая and is selected.
    QCOMPARE(column(f.groups(), QStringLiteral("Group_Name")), (QStringList{"Альфа", "Бета", "Гамма", "Пустая"}));
    QCOMPARE(f.groups().asString(QStringLiteral("Group_Name")), QStringLiteral("Гамма"));
    QVERIFY(f.men().isEmpty());
    QVERIFY(f.main->AddTest->isEnabled());
    // The new group has no members, so adding is allowed and results are not.
    QVERIFY(!f.main->ResultTest->isEnabled());
}

// "Вывод результатов..." needs members; a double-click on a group opens its results also without. The member list
// keeps its selection.
void TestMainForm::resultsOpenForTheSelectedGroup()
{
    MainFixture f;
    QStringList seen;
    // Each window shown is logged as its group text and result row count, then closed.
    auto record = [&](TResult_Form* form) {
        seen.append(QStringLiteral("%1:%2").arg(form->groupText()).arg(form->resTable().recordCount()));
        form->close();
    };
    QVERIFY(f.groups().locate(QStringLiteral("Group_ID"), 12));
    QVERIFY(!f.main->ResultTest->isEnabled());
    whenShown<TResult_Form>(record);
    DataGrid* groups = f.main->Group_Grid;
    // recNo is 1-based and model rows 0-based, hence the - 1.
    const QRect row = groups->visualRect(groups->model()->index(f.groups().recNo() - 1, 0));
    QTest::mouseDClick(groups->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QVERIFY(f.groups().locate(QStringLiteral("Group_ID"), 10));
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 102));
    whenShown<TResult_Form>(record);
    f.main->ResultTest->trigger();
    // The double-click opened Пустая with no rows, the command Бета with one row per member.
    QCOMPARE(seen, (QStringList{"Пустая:0", "Бета:4"}));
    QCOMPARE(f.men().asInteger(QStringLiteral("Men_ID")), 102);
}

void TestMainForm::optionsOkRereadsTheRowColours()
{
    MainFixture f;
    // Row 0 of the member list uses the second colour.
    const QColor before = f.main->Data_Grid->cellBackground(0, 0);
    whenShown<TOptions_Form>([](TOptions_Form* dialog) {
        // The setting changes before Cancel, so only a re-read could change the grid.
        Settings::write(Settings::SecondColor, 0x0000FF); // as if the user had picked red
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Cancel_But")), Qt::LeftButton);
    });
    f.main->Option->trigger();
    QCOMPARE(f.main->Data_Grid->cellBackground(0, 0), before); // cancelled: the colours are not read again
    whenShown<TOptions_Form>([](TOptions_Form* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OK_But")), Qt::LeftButton);
    });
    f.main->Option->trigger();
    // OK re-reads the colours, and row 0 turns red.
    QCOMPARE(f.main->FSecondColor, 0x0000FF);
    QCOMPARE(f.main->Data_Grid->cellBackground(0, 0), QColor(Qt::red));
}

void TestMainForm::dialogsShowTheirWholeCaption_data()
{
    // The main window's command that opens the dialog; the others are opened from the database chooser.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");
    QTest::newRow("chooser") << "OpenDB" << "Выбор базы данных";
    QTest::newRow("new database") << "NewDB" << "Создание базы данных";
    QTest::newRow("database data") << "" << "Изменение данных базы данных";
    QTest::newRow("password") << "" << "Ввод пароля";
    QTest::newRow("password again") << "" << "Подтверждение пароля";
    QTest::newRow("new group") << "GroupAdd_Action" << "Добавление новой группы";
    QTest::newRow("group data") << "GroupEdit_Action" << "Корректировка данных группы";
    QTest::newRow("new member") << "AddTest" << "Добавление нового члена группы";
    QTest::newRow("member data") << "EditTest" << "Корректировка данных члена группы";
    QTest::newRow("search") << "SeekTest" << "Поиск тестируемого";
    QTest::newRow("options") << "Option" << "Настройка";
    QTest::newRow("about") << "About" << "О программе";
}

void TestMainForm::dialogsShowTheirWholeCaption()
{
    QFETCH(QString, command);
    QFETCH(QString, caption);
    // A desktop with a large font: the layouts' design widths no longer leave room for the caption by chance.
    const QFont desktopFont = QApplication::font();
    // 16 points is set for the whole application before the window is built; the guard restores
    // the old font at scope end, also when a QCOMPARE returns early.
    QFont large = desktopFont;
    large.setPointSize(16);
    QApplication::setFont(large);
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(desktopFont); });
    MainFixture f;
    QString shownCaption;
    int width = 0;
    int captionWidth = 0;
    whenShown<QDialog>([&](QDialog* dialog) {
        shownCaption = dialog->windowTitle();
        width = dialog->frameGeometry().width();
        QFont bold = dialog->font();
        bold.setBold(true);
        // The caption in a bold title font, with the window icon and the close box beside it.
        const QFontMetrics metrics(bold);
        // Four line heights of the bold font stand for the window icon, the close box and margins
        // beside the caption.
        captionWidth = metrics.horizontalAdvance(shownCaption) + 4 * metrics.height();
        dialog->done(QDialog::Rejected);
    });
    // The first branch triggers the named action; the password dialogs are opened directly, the
    // confirming one by caption; the database data dialog needs DB_Table open around the call.
    if (!command.isEmpty()) {
        f.main->findChild<QAction*>(command)->trigger();
    } else if (caption.contains(QStringLiteral("пароля"))) {
        QString password = QStringLiteral("abc");
        ExecuteInputPassword_Form(caption, password, caption.startsWith(QStringLiteral("Подтверждение")), f.main.get());
    } else {
        Main_DataModule->DB_Table.open();
        qint32 id = 1;
        QString name;
        ExecuteDBEdit_Form(id, name, f.main.get());
        Main_DataModule->DB_Table.close();
    }
    QCOMPARE(shownCaption, caption);
    QVERIFY2(width >= captionWidth, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(captionWidth)));
}

void TestMainForm::helpOpensOrSaysWhereItIs_data()
{
    QTest::addColumn<bool>("desktopOpens");
    QTest::newRow("the desktop opens them: nothing said") << true;
    QTest::newRow("the desktop cannot: the user is told where they are") << false;
}

void TestMainForm::helpOpensOrSaysWhereItIs()
{
    QFETCH(bool, desktopOpens);
    MainFixture f;
    MessageRecorder messages;
    QStringList opened;
    // The handler records each target and reports success according to desktopOpens.
    Shell::setHandlerForTesting([&](const QString& target) {
        opened.append(target);
        return desktopOpens;
    });
    f.press(f.main->Data_Grid, Qt::Key_F1);
    f.main->InternetHelp->trigger();
    // The real handler is back before the checks, so the Shell::open calls below go to it.
    Shell::setHandlerForTesting({});
    const QString helpFile = QDir(f.folder.path()).filePath(QStringLiteral("Koltra.html"));
    // The program has no web site: the second command opens the help's section on whom to ask.
    const QString contacts = QUrl::fromLocalFile(helpFile).toString() + QStringLiteral("#contacts");
    QCOMPARE(opened, (QStringList{helpFile, contacts}));
    // toLocalFile drops the fragment, so the address names the same file.
    QCOMPARE(QUrl(contacts).toLocalFile(), helpFile);
    QCOMPARE(f.main->InternetHelp->text().remove(QLatin1Char('&')), QStringLiteral("Связь и поддержка"));
    if (desktopOpens) {
        QVERIFY(messages.shown.isEmpty());
        return;
    }
    QCOMPARE(messages.shown.size(), 2);
    for (const Messages::Request& shown : messages.shown) {
        QCOMPARE(shown.caption, QStringLiteral("Информация"));
        // Both messages belong to the main window.
        QCOMPARE(shown.parent, f.main.get());
    }
    QCOMPARE(messages.shown[0].text, QStringLiteral("Не удалось открыть файл справки:\n%1\nОткройте его вручную.")
                                         .arg(QDir::toNativeSeparators(helpFile)));
    QCOMPARE(messages.shown[1].text, QStringLiteral("Не удалось открыть файл справки:\n%1\nОткройте его вручную, "
                                                    "раздел «Связь и поддержка».")
                                         .arg(QDir::toNativeSeparators(helpFile)));
    // The desktop itself is not asked about a help file that is not there, by path or by address.
    QVERIFY(!Shell::open(helpFile));
    QVERIFY(!Shell::open(contacts));
}

// The letter after the one "&" of a text (lower case), or a null character.
QChar altLetter(const QString& text)
{
    const int at = int(text.indexOf(QLatin1Char('&')));
    // A null character comes back when there is no "&", when it is last, when a non-letter follows
    // it or when a second "&" appears; "Вывод &результатов..." gives "р".
    if (at < 0 || at + 1 >= text.size() || !text.at(at + 1).isLetter() || text.indexOf(QLatin1Char('&'), at + 1) >= 0)
        return {};
    // Lower case, so two items differing only in case count as the same letter.
    return text.at(at + 1).toLower();
}

void TestMainForm::everyMenuAndItemHasAnAltLetterOfItsOwn()
{
    MainFixture f;
    QList<std::pair<QString, QList<QAction*>>> menus{{QStringLiteral("строка меню"), f.main->menuBar()->actions()}};
    for (QAction* title : f.main->menuBar()->actions())
        menus.append({title->text(), title->menu()->actions()});
    for (const char* popup : {"Data_PopupMenu", "Group_PopupMenu"})
        menus.append({QString::fromLatin1(popup), f.main->findChild<QMenu*>(QString::fromLatin1(popup))->actions()});
    // The menu bar, its seven menus and the two popups make ten lists.
    QCOMPARE(menus.size(), 10);
    for (const auto& [menu, actions] : menus) {
        // Letters must differ within one list only; different lists may share them.
        QSet<QChar> taken;
        for (QAction* action : actions) {
            if (action->isSeparator())
                continue;
            const QChar letter = altLetter(action->text());
            QVERIFY2(!letter.isNull(), qPrintable(menu + ": " + action->text()));
            QVERIFY2(!taken.contains(letter), qPrintable(menu + ": " + action->text()));
            taken.insert(letter);
        }
    }
    // Only the underline is new: the texts read as before.
    QCOMPARE(f.main->menuBar()->actions().at(3)->text().remove(QLatin1Char('&')), QStringLiteral("Оценивание"));
    QCOMPARE(f.main->ImportList_Action->text().remove(QLatin1Char('&')), QStringLiteral("Импорт списка..."));
    QCOMPARE(f.main->ResultTest->text().remove(QLatin1Char('&')), QStringLiteral("Вывод результатов..."));
}

void TestMainForm::shortcutsStartThePassEntryAndResults_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("window");
    QTest::newRow("Ctrl+T: the pass") << "BeginTest" << int(Qt::Key_T) << "TInstr_Form";
    QTest::newRow("Ctrl+E: the manual entry") << "InputDataTest_Action" << int(Qt::Key_E) << "TInputTestData_Form";
    QTest::newRow("Ctrl+R: the results") << "ResultTest" << int(Qt::Key_R) << "TResult_Form";
}

void TestMainForm::shortcutsStartThePassEntryAndResults()
{
    QFETCH(QString, command);
    QFETCH(int, key);
    QFETCH(QString, window);
    MainFixture f;
    writeInstruction(f.folder);
    MessageRecorder messages;
    QVERIFY(f.groups().locate(QStringLiteral("Group_ID"), 10));
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 100));
    // No two commands of the window share a key.
    QSet<QString> keys;
    for (QAction* action : f.main->actions()) {
        for (const QKeySequence& shortcut : action->shortcuts()) {
            QVERIFY2(!keys.contains(shortcut.toString()), qPrintable(shortcut.toString()));
            keys.insert(shortcut.toString());
        }
    }
    QString opened;
    // Any dialog is recorded by class name and rejected; the instruction is instead passed with
    // Enter, and the test window that follows is rejected.
    whenShown<QDialog>([&](QDialog* dialog) {
        opened = QString::fromLatin1(dialog->metaObject()->className());
        if (auto* instruction = qobject_cast<TInstr_Form*>(dialog)) {
            whenShown<TTest_Form>([](TTest_Form* pass) { pass->done(QDialog::Rejected); });
            QTest::keyClick(instruction->focusWidget(), Qt::Key_Return);
            return;
        }
        dialog->done(QDialog::Rejected);
    });
    // The spy shows the shortcut went through the action, exactly once.
    QSignalSpy triggered(f.main->findChild<QAction*>(command), &QAction::triggered);
    // From either list, whichever has the focus.
    f.press(key == Qt::Key_E ? f.main->Group_Grid : f.main->Data_Grid, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(triggered.size(), 1);
    QCOMPARE(opened, window);
}

// The handle between the lists is a stop of the Tab order between them: the arrows move it, Home and End as far as
// the lists allow, and the width it leaves is kept as a mouse drag's is.
void TestMainForm::splitterMovesFromTheKeyboard()
{
    MainFixture f;
    QSplitter* splitter = f.main->Splitter1;
    QWidget* handle = splitter->handle(1);
    // Tab from the group list moves to the handle, not to the member list.
    f.press(f.main->Group_Grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), handle);
    QCOMPARE(QAccessible::queryAccessibleInterface(handle)->text(QAccessible::Name),
             QStringLiteral("Граница между группами и членами группы"));
    const int before = splitter->sizes().at(0);
    QTest::keyClick(handle, Qt::Key_Right);
    // step is how far one arrow press moves the handle.
    const int step = splitter->sizes().at(0) - before;
    QVERIFY(step > 0);
    QTest::keyClick(handle, Qt::Key_Left, Qt::ControlModifier);
    // Ctrl+Left moves five steps, so after one step right and five left the width is before + step
    // - 5 * step.
    QCOMPARE(splitter->sizes().at(0), before + step - 5 * step);
    QTest::keyClick(handle, Qt::Key_Home);
    const int least = splitter->sizes().at(0);
    QVERIFY(least > 0 && least < before);
    QTest::keyClick(handle, Qt::Key_End);
    QVERIFY(splitter->sizes().at(0) > before);
    // End leaves the member list its minimum width.
    QCOMPARE(splitter->sizes().at(1), f.main->Data_Grid->minimumSizeHint().width());
    QTest::keyClick(handle, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.main->Data_Grid);
    const int left = splitter->sizes().at(0);
    f.main->close();
    // The width left by the keyboard is stored on closing, as a drag's would be.
    QCOMPARE(Settings::read(Settings::Splitter), left);
}

// Another copy of the program on the same folder: a connection of its own.
void otherCopy(const QString& folder, const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    // A separate sqlite3 connection opens the same file under the folder's DB directory.
    QCOMPARE(sqlite3_open(QDir(folder).filePath(QStringLiteral("DB/") + file).toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // sqlite3_exec's message is copied before sqlite3_free releases it.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    // The check comes after sqlite3_close, so the connection is closed also when it fails.
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

void TestMainForm::storeFailureWhileListsRerunShowsOneMessage()
{
    MainFixture f;
    ErrorDisplay::installForStore();
    MessageRecorder messages;
    // The table disappears under the open window, so the next re-run of the group list fails.
    otherCopy(f.folder.path(), QStringLiteral("Group.DAT"), QStringLiteral("drop table \"GROUP\""));
    // Sorting re-runs the group query, which meets the missing table.
    clickTitle(f.main->Group_Grid, 0, false);
    QCoreApplication::processEvents(); // the notices held back while the error unwound
    // One message only, though the group and member lists both depend on the failed query.
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Не удалось выполнить действие.\n\nno such table: GROUP")});
    // The list is left empty and the group and member commands disabled.
    QVERIFY(f.groups().isEmpty());
    QVERIFY(!f.main->GroupEdit_Action->isEnabled());
    QVERIFY(!f.main->EditTest->isEnabled());

    // The program goes on: once the table is back, the next re-run lists the groups again.
    otherCopy(f.folder.path(), QStringLiteral("Group.DAT"),
              QStringLiteral("create table \"GROUP\" (Group_ID INTEGER PRIMARY KEY, DB_ID INTEGER NOT NULL, "
                             "Group_Name TEXT NOT NULL DEFAULT '', Date_Test TEXT, Comments TEXT NOT NULL DEFAULT '');"
                             "insert into \"GROUP\" (Group_ID, DB_ID, Group_Name) values (10, 1, 'Бета')"));
    clickTitle(f.main->Group_Grid, 0, false);
    // Still one message: the successful re-run said nothing.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(f.groups().recordCount(), 1);
    // Group 10's four members were never removed, so they are listed again.
    QCOMPARE(f.men().recordCount(), 4);
    QVERIFY(f.main->EditTest->isEnabled());
}

void TestMainForm::errorsAreExplained_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("original");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    const QString readOnly = QStringLiteral("Не удалось сохранить данные: папка базы данных недоступна для записи. "
                                            "Проверьте права на папку DB.\n\n");
    // The read-only-folder code gets its own explanation, with the store's text after a blank
    // line.
    QTest::newRow("read-only folder") << "store"
                                      << "attempt to write a readonly database" << SQLITE_READONLY_DIRECTORY
                                      << readOnly + "attempt to write a readonly database";
    QTest::newRow("locked by another copy")
        << "store"
        << "database is locked" << SQLITE_BUSY
        << "База данных занята другой копией программы. Повторите действие через несколько секунд.\n\n"
           "database is locked";
    QTest::newRow("settings file") << "settings"
                                   << "Unable to write to /opt/koltra/Koltra.ini" << 0
                                   << "Не удалось записать файл настроек. Проверьте, что папка программы доступна для "
                                      "записи.\n\nUnable to write to /opt/koltra/Koltra.ini";
    // The original already ends with a full stop, and none is added.
    QTest::newRow("any other store error, its own full stop kept single")
        << "store"
        << "Field 'AGE' not found." << 0 << "Не удалось выполнить действие.\n\nField 'AGE' not found.";
    QTest::newRow("any other error") << "other"
                                     << "vector::_M_range_check" << 0
                                     << "Не удалось выполнить действие.\n\nvector::_M_range_check";
    const QString outOfMemory =
        "Не хватило памяти. Закройте другие программы и повторите действие.\n\nstd::bad_alloc";
    QTest::newRow("out of memory") << "memory" << "std::bad_alloc" << 0 << outOfMemory;
    // A runtime_error whose text is "std::bad_alloc" gets the same explanation as the exception
    // itself.
    QTest::newRow("out of memory, as a text") << "other" << "std::bad_alloc" << 0 << outOfMemory;
    // A message already in Russian is shown as it is, with no preface.
    QTest::newRow("already Russian") << "store"
                                     << "«Член 1» уже удален другой копией программы." << SQLITE_CONSTRAINT
                                     << "«Член 1» уже удален другой копией программы.";
}

void TestMainForm::errorsAreExplained()
{
    QFETCH(QString, kind);
    QFETCH(QString, original);
    QFETCH(int, code);
    QFETCH(QString, shown);
    if (kind == QLatin1String("store"))
        QCOMPARE(ErrorDisplay::describe(StoreError(original, code)), shown);
    else if (kind == QLatin1String("settings"))
        QCOMPARE(ErrorDisplay::describe(ProfileError(original)), shown);
    else if (kind == QLatin1String("memory"))
        QCOMPARE(ErrorDisplay::describe(std::bad_alloc()), shown);
    else
        QCOMPARE(ErrorDisplay::describe(std::runtime_error(original.toStdString())), shown);
}

void TestMainForm::rowsGoneUnderAnotherCopy()
{
    MainFixture f;
    MessageRecorder messages;
    QVERIFY(f.men().locate(QStringLiteral("Men_ID"), 101));
    // The other copy removes member 101 while he is selected in this window.
    otherCopy(f.folder.path(), QStringLiteral("User.DAT"), QStringLiteral("delete from USER where Men_ID = 101"));

    // Correcting the member the other copy removed: told, nothing written, the dialog closes, the list is re-read.
    whenShown<TAddTester_Form>([&](TAddTester_Form* dialog) {
        typeInto(dialog, "FIO_Edit", QStringLiteral("Петрова Полина"));
        click(dialog, "OK_But");
    });
    // The dialog's OK meets a removed member: the information is shown, the dialog closes and
    // nothing is written.
    f.main->EditTest->trigger();
    QVERIFY(!shownWindow<TAddTester_Form>());
    QCOMPARE(messages.texts(), QStringList{PeopleRecords::MemberGone});
    QCOMPARE(messages.shown[0].caption, QStringLiteral("Информация"));
    // The member list is re-read afterwards, so its count is waited for.
    QTRY_COMPARE(f.men().recordCount(), 3);
    QCOMPARE(f.count("select count(*) from USER where FIO = 'Петрова Полина' or Men_ID = 101"), 0);
    QCOMPARE(f.groups().asInteger(QStringLiteral("Group_ID")), 10); // the group stays selected

    // Adding a member to a group the other copy removed: nothing is stored under it, the group leaves the list.
    otherCopy(f.folder.path(), QStringLiteral("Group.DAT"), QStringLiteral("delete from \"GROUP\" where Group_ID = 10"));
    whenShown<TAddTester_Form>([&](TAddTester_Form* dialog) {
        typeInto(dialog, "FIO_Edit", QStringLiteral("Новикова Нина"));
        click(dialog, "OK_But");
    });
    f.main->AddTest->trigger();
    // The second message tells that the group is gone.
    QCOMPARE(messages.texts().value(1), PeopleRecords::GroupGone);
    // The re-read group list no longer holds group 10.
    QTRY_COMPARE(f.groups().recordCount(), 2);
    QCOMPARE(f.count("select count(*) from USER where FIO = 'Новикова Нина'"), 0);
}

// The main window's default size is larger than the offscreen platform's own screen: the tests run on a screen of
// a usual desktop's size.
KOLTRA_TEST_MAIN_ON_SCREEN(TestMainForm, 1280, 1024)
#include "tst_mainform.moc"
