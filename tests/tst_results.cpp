// The results window driven as a user drives it: the demonstration group's first view checked against ranks worked
// out here, the view buttons and the pop-up menu, the refusal of view 2, the rank matrix and its mark, the chart,
// an error during a view, the consistency page with the member list following it, and the ways the window closes.

#include "assessment/DemoDatabase.h"
#include "assessment/InputTestData_Frm.h"
#include "data/Settings.h"
#include "results/Result_Frm.h"
#include "support/ResultsGroup.h"
#include "support/ScoreSheet.h"
#include "support/TestSupport.h"
#include "widgets/BubbleChart.h"
#include "widgets/DataGrid.h"
#include "widgets/RankGrid.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <map>

using namespace TestSupport;

namespace {

// "number:Rang_C/Rang_M:Ball_Cstr/Ball_Mstr" for every row of the result table, first to last.
QStringList rows(TResult_Form* form)
{
    MemTable& table = form->resTable();
    QStringList list;
    for (int row = 0; row < table.recordCount(); ++row) {
        auto field = [&](const char* name) {
            return table.valueAt(row, table.fieldIndex(QString::fromLatin1(name))).toString();
        };
        list.append(
            QStringLiteral("%1:%2/%3:%4/%5")
                .arg(field("NumberInList"), field("Rang_C"), field("Rang_M"), field("Ball_Cstr"), field("Ball_Mstr")));
    }
    return list;
}

QString cellAt(TResult_Form* form, int col, int row)
{
    return form->rangGrid()->cell(col, row);
}

QPoint mark(TResult_Form* form)
{
    return {form->rangGrid()->selectedCol(), form->rangGrid()->selectedRow()};
}

QStringList pointTexts(BubbleChart* chart)
{
    QStringList texts;
    for (int k = 0; k < chart->pointCount(); ++k)
        texts.append(chart->point(k).text);
    return texts;
}

} // namespace

class TestResults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initKoltraResources();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }

    void demonstrationGroup();
    void viewChoice();
    void participantViewRefused();
    void matrix();
    void membersWithoutScores();
    void damagedRowsWarned();
    void chartMarksApart();
    void chart();
    void chartWithNumbersOnly();
    void errorDuringView();
    void consistencyPage();
    void emptyGroup();
    void closing();
};

// The window opens on view 0; every rank and score is worked out here from the stored rows.
void TestResults::demonstrationGroup()
{
    ProgramFolder folder;
    Database& db = folder.db();
    DemoDatabase::create(db);
    const qint32 group = qint32(db.scalar(QStringLiteral("select min(Group_ID) from \"GROUP\"")).toLongLong());

    // Averages of the others' ratings, then "1 + the number of strictly higher averages".
    std::map<qint64, std::pair<QVector<double>, QVector<double>>> given;
    std::map<qint64, int> numberOf;
    Statement men(db, QStringLiteral("select Men_ID, NumberInList from USER where Group_ID = :g"));
    men.bind(QStringLiteral("g"), group);
    while (men.step()) {
        numberOf[men.value(0).toLongLong()] = men.value(1).toInt();
        given[men.value(0).toLongLong()];
    }
    Statement tests(db, QStringLiteral("select ID_Test, ID_Men, Ball_C, Ball_M from TEST where ID_Group = :g"));
    tests.bind(QStringLiteral("g"), group);
    while (tests.step()) {
        if (tests.value(0) != tests.value(1)) {
            given[tests.value(1).toLongLong()].first.append(tests.value(2).toDouble());
            given[tests.value(1).toLongLong()].second.append(tests.value(3).toDouble());
        }
    }
    auto average = [](const QVector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
    std::map<int, QString> expected;
    for (const auto& [id, scores] : given) {
        auto rank = [&](bool moral) {
            const QVector<double>& own = moral ? scores.second : scores.first;
            const double mine = own.isEmpty() ? 0 : average(own);
            int higher = 0;
            for (const auto& [other, theirs] : given) {
                const QVector<double>& v = moral ? theirs.second : theirs.first;
                higher += (v.isEmpty() ? 0 : average(v)) > mine;
            }
            return 1 + higher;
        };
        auto text = [&](const QVector<double>& v) {
            return v.isEmpty() ? QStringLiteral("0") : QLocale().toString(average(v), 'f', 2);
        };
        expected[numberOf[id]] = QStringLiteral("%1:%2/%3:%4/%5")
                                     .arg(numberOf[id])
                                     .arg(rank(false))
                                     .arg(rank(true))
                                     .arg(text(scores.first), text(scores.second));
    }
    QStringList expectedRows;
    for (const auto& [number, row] : expected)
        expectedRows.append(row);
    QVERIFY(expectedRows.size() >= 8);

    folder.dm().CurrentDB_ID = 1;
    folder.dm().openGroupQuery({});
    folder.dm().openMenQuery({{QStringLiteral("FIO"), false}});
    bool ran = false;
    whenShown<TResult_Form>([&](TResult_Form* form) {
        const auto closeAfter = qScopeGuard([form] { click(form, "BitBtn2"); });
        ran = true;
        QCOMPARE(form->typeResult(), 0);
        QCOMPARE(form->titleText(), QStringLiteral("Общий взгляд на группу"));
        QCOMPARE(form->groupText(), QStringLiteral("Демонстрационная группа"));
        QCOMPARE(form->dateText(), QLocale().toString(QDate(2026, 10, 14), QLocale::ShortFormat));
        QCOMPARE(rows(form), expectedRows);
        QCOMPARE(form->resultGrid()->footerText(TResult_Form::NameColumn), QStringLiteral("Всего:"));
        QCOMPARE(form->resultGrid()->footerText(TResult_Form::MemberColumn),
                 db.scalar(QStringLiteral("select sum(IsMemberN) from USER")).toString());
        QCOMPARE(form->chart()->pointCount(), expectedRows.size());
        QCOMPARE(form->rangGrid()->colCount(), expectedRows.size() + 1);
    });
    ExecuteResult_Form(group);
    QVERIFY(ran);
}

// Every button and every menu item computes its view; the title names the selected member for views 2 to 4.
void TestResults::viewChoice()
{
    Group g(3);
    for (int rater = 1; rater <= 3; ++rater)
        for (int rated = 1; rated <= 3; ++rated)
            g.score(rater, rated, rated * 2 - (rater == rated), 6 - rated * 2);
    g.open([](TResult_Form* form) {
        selectRow(form, 1); // Член группы 02 (the table is in number order)
        const QString name = QStringLiteral("Член группы 02");
        const QStringList titles{QStringLiteral("Общий взгляд на группу"), QStringLiteral("Взгляд экспертов на группу"),
                                 QStringLiteral("Взгляд на группу участника  ") + name,
                                 QStringLiteral("Взгляд группы на члена группы  ") + name,
                                 QStringLiteral("Взгляд экспертов на члена группы ") + name};
        const QList<QAction*> items = form->popupMenu()->actions();
        QCOMPARE(items.size(), 6);
        QVERIFY(items.at(3)->isSeparator());
        for (int view : {4, 2, 3, 1, 0}) {
            QTest::mouseClick(form->viewButton(view), Qt::LeftButton);
            QCOMPARE(form->typeResult(), view);
            QCOMPARE(form->titleText(), titles.at(view));
            QCOMPARE(form->resTable().recNo(), 2); // the selection stays
        }
        QCOMPARE(rows(form), (QStringList{"1:3/1:2,00/4,00", "2:2/2:4,00/2,00", "3:1/3:6,00/0,00"}));
        items.at(4)->trigger(); // the group on member 2: each rater placed him second on both
        QCOMPARE(form->typeResult(), 3);
        QCOMPARE(rows(form), (QStringList{"1:2/2:0/0", "2:2/2:0/0", "3:2/2:0/0"}));
        QTest::mouseClick(form->viewButton(0), Qt::LeftButton);
        QCOMPARE(rows(form), (QStringList{"1:3/1:2,00/4,00", "2:2/2:4,00/2,00", "3:1/3:6,00/0,00"}));

        // From the keyboard: the menu key on the grid offers the views; Down twice and Enter choose the third.
        QTimer::singleShot(0, [] {
            if (QWidget* menu = QApplication::activePopupWidget()) {
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  form->resultGrid()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form->resultGrid(), &menuKey);
        QCOMPARE(form->typeResult(), 2);
    });
}

void TestResults::participantViewRefused()
{
    Group g(3);
    g.setMember(3, false);
    g.score(1, 2, 4, 4);
    g.score(2, 1, 2, 2);
    MessageRecorder messages;
    g.open([&](TResult_Form* form) {
        QTest::mouseClick(form->viewButton(1), Qt::LeftButton);
        const QStringList before = rows(form);
        const QPoint markBefore = mark(form);
        selectRow(form, 2);
        QTest::mouseClick(form->viewButton(2), Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Этот человек в тестировании не участвовал!")});
        QCOMPARE(messages.shown.at(0).caption, QStringLiteral("Информация"));
        QCOMPARE(messages.shown.at(0).icon, Messages::Icon::Information);
        QCOMPARE(form->typeResult(), 1);
        QCOMPARE(form->titleText(), QStringLiteral("Взгляд экспертов на группу"));
        QCOMPARE(rows(form), before);
        QCOMPARE(form->resTable().recNo(), 3);
        // No expert rated, so everyone shares rank 1 with the view's zero: the selection stays on that cell, and the
        // refusal keeps it.
        QCOMPARE(markBefore, QPoint(3, 3));
        QCOMPARE(mark(form), markBefore);
        QTest::mouseClick(form->viewButton(2), Qt::LeftButton);
        QCOMPARE(mark(form), markBefore);
    });
}

// 25 members: each of raters 1 and 2 gives member k the score k on both criteria, so member k ranks 26 − k;
// member 23 was given member 24's scores, so the two share the cell of rank 2.
void TestResults::matrix()
{
    Group g(25);
    for (int rater = 1; rater <= 2; ++rater)
        for (int rated = 1; rated <= 25; ++rated)
            g.score(rater, rated, rated == 23 ? 24 : rated, rated == 23 ? 24 : rated);
    g.open([](TResult_Form* form) {
        RankGrid* matrix = form->rangGrid();
        QCOMPARE(matrix->colCount(), 26);
        QCOMPARE(matrix->rowCount(), 26);
        QStringList fixedRow;
        QStringList fixedColumn;
        for (int k = 1; k <= 25; ++k) {
            fixedRow.append(matrix->cell(k, 0));
            fixedColumn.append(matrix->cell(0, k));
        }
        QStringList descending;
        for (int k = 25; k >= 1; --k)
            descending.append(QString::number(k));
        QCOMPARE(fixedRow, descending);
        QCOMPARE(fixedColumn, descending);
        QCOMPARE(matrix->cell(0, 0), QString());
        QVERIFY(matrix->horizontalScrollBar()->maximum() > 0);

        QCOMPARE(cellAt(form, 25, 25), QStringLiteral("25")); // best on both: bottom right
        QCOMPARE(cellAt(form, 1, 1), QStringLiteral("1"));    // worst on both: top left
        // A shared cell shows everyone on it, in the order of their numbers; its tip and a screen reader name them.
        QCOMPARE(cellAt(form, 24, 24), QStringLiteral("23, 24"));
        QCOMPARE(matrix->cellToolTip(24, 24), QStringLiteral("23 — Член группы 23\n24 — Член группы 24"));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(matrix);
        QAccessibleTableInterface* cells = table->tableInterface();
        // Named by both ranks with their criteria and everyone on the cell, an empty one by its ranks alone.
        QCOMPARE(cells->cellAt(23, 23)->text(QAccessible::Name),
                 QStringLiteral("Способности 2, Моральные качества 2: 23 — Член группы 23; 24 — Член группы 24"));
        QCOMPARE(cells->cellAt(0, 0)->text(QAccessible::Name),
                 QStringLiteral("Способности 25, Моральные качества 25: 1 — Член группы 01"));
        QCOMPARE(cells->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("Способности 24, Моральные качества 25"));
        QCOMPARE(cells->cellAt(23, 23)->text(QAccessible::Description), matrix->cellToolTip(24, 24));
        QVERIFY(matrix->cellToolTip(1, 1).isEmpty());
        // The member selected on opening (the main window's list runs by name, descending) is marked.
        QCOMPARE(form->resTable().asInteger("NumberInList"), 25);
        QCOMPARE(mark(form), QPoint(25, 25));

        selectRow(form, 22); // member 23
        QCOMPARE(mark(form), QPoint(24, 24));
        QCOMPARE(cellAt(form, 24, 24), QStringLiteral("23, 24"));
        selectRow(form, 4); // member 5: rank 21 on both
        QCOMPARE(mark(form), QPoint(5, 5));

        // A view switch keeps the mark on the selected member while he has a cell, and marks none when he has not.
        QTest::mouseClick(form->viewButton(0), Qt::LeftButton);
        QCOMPARE(mark(form), QPoint(5, 5));
        QTest::mouseClick(form->viewButton(3), Qt::LeftButton); // raters 1 and 2 on member 5: both rank him 21st
        QCOMPARE(cellAt(form, 5, 5), QStringLiteral("1, 2"));
        QCOMPARE(cellAt(form, 25, 25), QString());
        QCOMPARE(mark(form), QPoint(0, 0)); // member 5 took no pass: no place of his own
        selectRow(form, 2);                 // a participant without a pass has no ranks either
        QCOMPARE(mark(form), QPoint(0, 0));
        selectRow(form, 0);
        QCOMPARE(mark(form), QPoint(5, 5));
        QCOMPARE(cellAt(form, 5, 5), QStringLiteral("1, 2"));
        // With no cell marked the keys start at the top left cell.
        QTest::mouseClick(form->viewButton(3), Qt::LeftButton);
        selectRow(form, 2);
        QTest::mouseClick(form->viewButton(0), Qt::LeftButton);
        QCOMPARE(mark(form), QPoint(3, 3)); // member 3: rank 23 on both
    });
}

// Members no rater of a view scored are muted with a note, and the footer counts the raters the view read.
void TestResults::membersWithoutScores()
{
    Group g(4);
    g.setExpert(1, true);
    g.score(1, 2, 4, 4); // the expert rates member 2 only
    g.score(2, 1, 2, 2);
    g.score(2, 3, 1, 1);
    g.open([](TResult_Form* form) {
        DataGrid* grid = form->resultGrid();
        DatasetModel* model = grid->datasetModel();
        const auto note = [&](int row) {
            return model->data(model->index(row, TResult_Form::NameColumn), Qt::AccessibleDescriptionRole).toString();
        };
        const QString none = QStringLiteral("Нет оценок в этом взгляде");
        // View 0: raters 1 and 2; member 4 was scored by nobody and keeps the zero and the last rank.
        QCOMPARE(grid->footerText(TResult_Form::RangCColumn), QStringLiteral("Оценщиков: 2"));
        QCOMPARE(note(3), none);
        QCOMPARE(model->data(model->index(3, TResult_Form::BallCColumn)).toString(), QStringLiteral("0"));
        for (int row : {0, 1, 2})
            QCOMPARE(note(row), QString());
        // View 1: the expert alone, who scored member 2.
        QTest::mouseClick(form->viewButton(1), Qt::LeftButton);
        QCOMPARE(grid->footerText(TResult_Form::RangCColumn), QStringLiteral("Оценщиков: 1"));
        QCOMPARE(note(1), QString());
        for (int row : {0, 2, 3})
            QCOMPARE(note(row), none);
        // The member views note nobody; their count is of the raters whose sheets were ranked.
        QTest::mouseClick(form->viewButton(3), Qt::LeftButton);
        QCOMPARE(grid->footerText(TResult_Form::RangCColumn), QStringLiteral("Оценщиков: 2"));
        for (int row = 0; row < 4; ++row)
            QCOMPARE(note(row), QString());
    });
}

// A score no pass can give is warned about once, above the grid, with its rater; a clean group shows no warning.
void TestResults::damagedRowsWarned()
{
    Group g(3);
    g.score(1, 2, 4, 4);
    g.score(2, 1, 999, 2); // three members: scores run from 0 to 4
    g.open([](TResult_Form* form) {
        auto* warning = form->findChild<QLabel*>(QStringLiteral("Damage_Label"));
        QVERIFY(warning->isVisible());
        QVERIFY2(warning->text().startsWith(QStringLiteral("Внимание: в оценках группы 1 строка")),
                 qPrintable(warning->text()));
        QVERIFY(warning->text().contains(QStringLiteral("оценщик: Член группы 02")));
        QCOMPARE(form->damageNotice(), warning->text());
        QCOMPARE(warning->accessibleName(), warning->text());
    });
    Group clean(3);
    clean.score(1, 2, 4, 4);
    clean.open([](TResult_Form* form) {
        QVERIFY(!form->findChild<QLabel*>(QStringLiteral("Damage_Label"))->isVisible());
        QVERIFY(form->damageNotice().isEmpty());
    });
}

// With a whole class of 25 spread over the chart at the window's size on a desktop, no two marks overlap.
void TestResults::chartMarksApart()
{
    Group g(25);
    for (int rater = 1; rater <= 25; ++rater)
        for (int rated = 1; rated <= 25; ++rated)
            g.score(rater, rated, (rated * 19) % 47 + rater % 2, (rated * 29 + 7) % 47 + rater % 3);
    g.open([](TResult_Form* form) {
        // The size the window opens at on a 1600 × 1000 desktop (the test's screen is smaller).
        form->resize(1300, 820);
        QTest::mouseClick(form->findChild<QTabWidget*>()->tabBar(), Qt::LeftButton, {},
                          form->findChild<QTabWidget*>()->tabBar()->tabRect(1).center());
        BubbleChart* chart = form->chart();
        QVERIFY(chart->isVisible());
        QCOMPARE(chart->pointCount(), 25);
        for (int a = 0; a < chart->pointCount(); ++a)
            for (int b = a + 1; b < chart->pointCount(); ++b)
                QVERIFY2(!chart->markRect(a).intersects(chart->markRect(b)),
                         qPrintable(chart->point(a).text + QStringLiteral(" / ") + chart->point(b).text));
    });
}

void TestResults::chart()
{
    Group g(4);
    g.setMember(4, false);
    for (int rater = 1; rater <= 3; ++rater)
        for (int rated = 1; rated <= 3; ++rated)
            g.score(rater, rated, 2 * rated, 6 - 2 * rated);
    g.open([](TResult_Form* form) {
        BubbleChart* chart = form->chart();
        QCOMPARE(chart->pointCount(), 4); // member 4 has no scores and sits at 0, 0
        std::map<QString, QColor> colours;
        bool origin = false;
        for (int k = 0; k < chart->pointCount(); ++k) {
            const BubblePoint& p = chart->point(k);
            QCOMPARE(p.radius, 0.5);
            colours[p.text] = p.color;
            origin |= p.text == QStringLiteral("4 - Член группы 04") && p.x == 0 && p.y == 0;
        }
        QVERIFY(origin);
        QCOMPARE(colours.at(QStringLiteral("2 - Член группы 02")), BubbleChart::defaultColor(2));
        QVERIFY(std::is_sorted(&chart->point(0), &chart->point(0) + chart->pointCount(),
                               [](const BubblePoint& a, const BubblePoint& b) { return a.x < b.x; }));
        selectRow(form, 0);
        QTest::mouseClick(form->viewButton(2), Qt::LeftButton);
        QCOMPARE(chart->pointCount(), 4);
        for (int k = 0; k < chart->pointCount(); ++k)
            QCOMPARE(chart->point(k).color, colours.at(chart->point(k).text)); // colours kept by position
        for (int view : {3, 4}) {
            QTest::mouseClick(form->viewButton(view), Qt::LeftButton);
            QCOMPARE(chart->pointCount(), 0);
        }
        QVERIFY(form->resultGrid()->isColumnHidden(TResult_Form::NameColumn) == false);
    });
}

void TestResults::chartWithNumbersOnly()
{
    Group g(2);
    g.score(1, 2, 2, 2);
    Settings::write(Settings::IsShowNumber, 0);
    g.open([](TResult_Form* form) {
        QVERIFY(form->resultGrid()->isColumnHidden(TResult_Form::NameColumn));
        QStringList texts = pointTexts(form->chart());
        texts.sort();
        QCOMPARE(texts, (QStringList{"1", "2"}));
    });
}

// A view that fails on the way is reported; the window goes on, and selecting a row marks the matrix again.
void TestResults::errorDuringView()
{
    Group g(3);
    for (int rated = 1; rated <= 3; ++rated)
        g.score(1, rated, rated, rated);
    MessageRecorder messages;
    g.open([&](TResult_Form* form) {
        g.folder.db().exec(QStringLiteral("alter table TEST rename to TEST_away"));
        QTest::mouseClick(form->viewButton(1), Qt::LeftButton);
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.texts().at(0).contains(QStringLiteral("TEST")), qPrintable(messages.texts().at(0)));
        QVERIFY(form->isVisible());
        g.folder.db().exec(QStringLiteral("alter table TEST_away rename to TEST"));
        QTest::mouseClick(form->viewButton(0), Qt::LeftButton);
        QCOMPARE(form->typeResult(), 0);
        selectRow(form, 2); // member 3, best on both in view 0
        QCOMPARE(mark(form), QPoint(3, 3));
    });
}

// Six members, three sheets: member 5 answered his pass in order, member 2 in circles on abilities (and in order,
// reversed, on moral qualities), member 3 typed his sheet in by hand over an earlier pass. The page shows them in
// number order, and it and the member list follow each other's selection.
void TestResults::consistencyPage()
{
    using namespace ResultViews::ConsistencyText;
    Group g(6);
    Database& db = g.folder.db();
    g.pass(5, byNumber);
    g.pass(2, [](int criterion, int first, int second) {
        return criterion == PairwisePass::Abilities ? roundTheCircle(criterion, first, second)
                                                    : byNumber(criterion, second, first);
    });
    g.pass(3, roundTheCircle);
    const qint32 typist = qint32(FirstMenId + 2);
    QCOMPARE(pairRows(db, GroupId, typist).size(), 30);

    // The manual entry, its column of abilities then that of moral qualities, each adding up as a pass's do (30).
    MessageRecorder messages;
    g.list();
    QVERIFY(g.folder.dm().Men_Query.locate(QStringLiteral("Men_ID"), typist));
    whenShown<TInputTestData_Form>([](TInputTestData_Form* form) {
        QVERIFY(QTest::qWaitForWindowActive(form));
        DataGrid* grid = child<DataGrid>(form, "DataTest_Grid");
        for (const char* score : {"10", "8", "6", "4", "2", "0", "6", "6", "4", "6", "4", "4"}) {
            QVERIFY(grid->isEditing());
            typeText(grid->editor(), QString::fromLatin1(score));
            QTest::keyClick(grid->editor(), Qt::Key_Return);
        }
        click(form, "OK_But");
    });
    QVERIFY(ExecuteInputTestData_Form(GroupId, typist));
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(scoreSheet(db, GroupId, typist),
             (QStringList{"100:10/6", "101:8/6", "102:6/4", "103:4/6", "104:2/4", "105:0/4"}));
    QCOMPARE(pairRows(db, GroupId, typist), QStringList()); // the earlier pass's answers went with its sheet
    const GroupConsistency stored =
        ResultViews::computeConsistency(db, GroupId, ResultViews::listedMembers(g.folder.dm().Men_Query));
    QStringList fromScores;
    for (const RaterConsistency& rater : stored.raters)
        fromScores << QStringLiteral("%1:%2").arg(rater.number).arg(rater.fromScores);
    fromScores.sort();
    QCOMPARE(fromScores, (QStringList{"2:0", "3:1", "5:0"}));

    g.open([&](TResult_Form* form) {
        QTabWidget* pages = child<QTabWidget>(form, "PageControl1");
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(2).center());
        DataGrid* grid = form->consistencyGrid();
        QVERIFY(grid->isVisible());
        // Six members: d at most 8, and P(no circular triad by chance) = 6! / 2^15 = 0.022. A sheet typed in has its
        // triads from the scores and no chance: 8 triads in it are no mark of chance answers.
        QCOMPARE(shownRows(grid), (QVector<QStringList>{
                                      {"2", "Член группы 02", "8", "0,000", "1,000", "0", "1,000", "0,022", LikeRandom},
                                      {"3", "Член группы 03", "0", "1,000", "", "8", "0,000", "", FromScores},
                                      {"5", "Член группы 05", "0", "1,000", "0,022", "0", "1,000", "0,022", ""}}));
        const QColor plain = grid->cellBackground(2, Mark);
        QVERIFY(grid->cellBackground(0, Mark) != plain);
        QCOMPARE(grid->cellBackground(1, Mark), plain);
        QCOMPARE(grid->cellBackground(0, DC), plain);
        // W over the three sheets, with the correction for the tied ranks of member 2's abilities and member 3's
        // moral qualities: 12 · 137,5 / (9 · 210 − 3 · 48) and 12 · 13,5 / 1746.
        const QString agreement = child<QLabel>(form, "Agreement_Label")->text();
        QVERIFY2(agreement.contains(QStringLiteral("Все оценщики (оценщиков: 3):\n    способности — W = 0,95,")) &&
                     agreement.contains(QStringLiteral("\n    моральные качества — W = 0,09,")),
                 qPrintable(agreement));

        const auto clickRow = [](DataGrid* on, int row) {
            QTest::mouseClick(on->viewport(), Qt::LeftButton, {},
                              on->visualRect(on->model()->index(row, TResult_Form::NameColumn)).center());
        };
        const auto selected = [](MemTable& table) { return table.asInteger(QStringLiteral("NumberInList")); };
        clickRow(grid, 2);
        QCOMPARE(selected(form->consistencyTable()), 5);
        QCOMPARE(selected(form->resTable()), 5);
        QCOMPARE(form->resultGrid()->currentIndex().row(), 4);
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(selected(form->resTable()), 3);
        QCOMPARE(mark(form), QPoint(4, 2)); // the matrix follows too: member 3 ranks 3rd and 5th in view 0

        clickRow(form->resultGrid(), 1);
        QCOMPARE(selected(form->resTable()), 2);
        QCOMPARE(selected(form->consistencyTable()), 2);
        QCOMPARE(grid->currentIndex().row(), 0);
        // A member without a sheet has no row here: the page stays on its rater.
        clickRow(form->resultGrid(), 3);
        QCOMPARE(selected(form->resTable()), 4);
        QCOMPARE(selected(form->consistencyTable()), 2);
        QCOMPARE(grid->currentIndex().row(), 0);
        QVERIFY(messages.shown.isEmpty());
    });
}

// Opened by a double-click on a group without members: an empty list and matrix; view 2 has nobody to show.
void TestResults::emptyGroup()
{
    Group g(0);
    MessageRecorder messages;
    g.open([&](TResult_Form* form) {
        QCOMPARE(form->resTable().recordCount(), 0);
        QCOMPARE(form->rangGrid()->colCount(), 1);
        QCOMPARE(form->rangGrid()->rowCount(), 1);
        QCOMPARE(form->chart()->pointCount(), 0);
        QTest::mouseClick(form->viewButton(2), Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Этот человек в тестировании не участвовал!")});
        QTest::mouseClick(form->viewButton(3), Qt::LeftButton);
        QCOMPARE(form->titleText(), QStringLiteral("Взгляд группы на члена группы  "));
    });
}

// Esc, OK and the close box close the window, and its tables go with it.
void TestResults::closing()
{
    Group g(2);
    auto memoryTables = [&] {
        return g.folder.db()
            .scalar(QStringLiteral("select count(*) from Memory.sqlite_master where type = 'table'"))
            .toInt();
    };
    const int before = memoryTables();
    // Esc from the chart, which takes the arrows and the page keys for itself, as from the member list.
    for (const char* focus : {"Result_Grid", "Chart1"}) {
        bool closed = false;
        g.open([&](TResult_Form* form) {
            QCOMPARE(memoryTables(), before + 2); // the member list and the consistency page
            QWidget* widget = form->findChild<QWidget*>(QString::fromLatin1(focus));
            if (widget == form->chart())
                child<QTabWidget>(form, "PageControl1")->setCurrentWidget(widget->parentWidget());
            widget->setFocus();
            QTest::keyClick(widget, Qt::Key_Escape);
            closed = !form->isVisible();
        });
        QVERIFY2(closed, focus);
        QCOMPARE(memoryTables(), before);
    }
    QVERIFY(!g.folder.dm().Result_Query.isOpen());
    g.show([](TResult_Form* form) { form->close(); });
    QCOMPARE(memoryTables(), before);
    // Enter in the grid presses OK, the default button.
    bool closed = false;
    g.show([&](TResult_Form* form) {
        QTest::keyClick(form->resultGrid(), Qt::Key_Return);
        closed = !form->isVisible();
    });
    QVERIFY(closed);
    QCOMPARE(memoryTables(), before);
}

QTEST_MAIN(TestResults)
#include "tst_results.moc"
