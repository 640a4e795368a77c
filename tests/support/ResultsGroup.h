#pragma once

#include "assessment/PairwisePass.h"
#include "assessment/ScoreRecords.h"
#include "results/Result_Frm.h"
#include "support/TestSupport.h"
#include "widgets/DataGrid.h"

#include <QScopeGuard>
#include <QtTest>

namespace TestSupport {

constexpr qint32 GroupId = 7;
constexpr qint64 FirstMenId = 100;

// A group of `size` participants numbered 1 … size (Men_ID 100 + number − 1) in a throw-away program folder,
// listed by the main window's member query by name, descending.
struct Group
{
    explicit Group(int size) : size(size)
    {
        Database& db = folder.db();
        db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'База')"));
        db.exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name, Date_Test) values "
                               "(7, 1, '7 «Б» класс', '2026-10-14')"));
        for (int number = 1; number <= size; ++number) {
            db.exec(QStringLiteral("insert into USER (Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert, "
                                   "IsMemberN, IsExpertN) values (:id, 7, :n, :fio, 1, 0, 1, 0)"),
                    {{QStringLiteral("id"), FirstMenId + number - 1},
                     {QStringLiteral("n"), number},
                     {QStringLiteral("fio"), QStringLiteral("Член группы %1").arg(number, 2, 10, QLatin1Char('0'))}});
        }
    }
    void score(int rater, int rated, int c, int m)
    {
        folder.db().exec(QStringLiteral("insert into TEST values (7, :t, :r, :c, :m)"),
                         {{QStringLiteral("t"), FirstMenId + rater - 1},
                          {QStringLiteral("r"), FirstMenId + rated - 1},
                          {QStringLiteral("c"), c},
                          {QStringLiteral("m"), m}});
    }
    // Stores the pass of member `rater` over the whole group as a finished pass is stored: its sheet with the answers
    // that gave it. `answer(criterion, first, second)` is the standing of member `first` relative to member `second`
    // (numbers) as PairwisePass::Tag.
    void pass(int rater, const std::function<int(int criterion, int first, int second)>& answer)
    {
        TMen men(2);
        for (int number = 1; number <= size; ++number) {
            men[0].append(QString::number(FirstMenId + number - 1));
            men[1].append(QStringLiteral("Член группы %1").arg(number));
        }
        PairwisePass pass(men);
        while (!pass.finished())
            pass.answer(answer(pass.criterion(), pass.first() + 1, pass.second() + 1));
        ScoreRecords::replaceSheet(folder.db(), GroupId, qint32(FirstMenId + rater - 1), pass.scores(),
                                   pass.pairAnswers());
    }
    void setMember(int number, bool member)
    {
        folder.db().exec(QStringLiteral("update USER set IsMember = :m, IsMemberN = :m where NumberInList = :n"),
                         {{QStringLiteral("m"), int(member)}, {QStringLiteral("n"), number}});
    }
    void setExpert(int number, bool expert)
    {
        folder.db().exec(QStringLiteral("update USER set IsExpert = :e, IsExpertN = :e where NumberInList = :n"),
                         {{QStringLiteral("e"), int(expert)}, {QStringLiteral("n"), number}});
    }
    // The main window's lists as they stand when the user opens the results.
    void list(qint32 dbId = 1, qint32 groupId = GroupId)
    {
        folder.dm().CurrentDB_ID = dbId;
        folder.dm().openGroupQuery({});
        folder.dm().Group_Query.locate(QStringLiteral("Group_ID"), groupId);
        folder.dm().openMenQuery({{QStringLiteral("FIO"), true}});
    }
    // Opens the window, runs `check` on it, then presses OK.
    void open(const std::function<void(TResult_Form*)>& check)
    {
        list();
        show(check);
    }
    void show(const std::function<void(TResult_Form*)>& check)
    {
        bool ran = false;
        whenShown<TResult_Form>([&](TResult_Form* form) {
            const auto closeAfter = qScopeGuard([form] { click(form, "BitBtn2"); });
            ran = true;
            check(form);
        });
        ExecuteResult_Form(qint32(folder.dm().Group_Query.asInteger(QStringLiteral("Group_ID"))));
        QVERIFY(ran);
    }

    int size = 0;
    ProgramFolder folder;
};

// Answers of a pass that rank the members by number, 1 highest: not one circular triad.
inline int byNumber(int, int first, int second)
{
    return first < second ? PairwisePass::Above : PairwisePass::Lower;
}

// Answers of a pass over six members going round in circles: each stands above the next two round the circle, and
// members 1 to 3 also above the one opposite. Wins of 3, 3, 3, 2, 2, 2 give the most circular triads six members can
// hold, 8: answers no one can tell from tossing a coin.
inline int roundTheCircle(int, int first, int second)
{
    const int ahead = (second - first + 6) % 6;
    return ahead == 1 || ahead == 2 || (ahead == 3 && first < second) ? PairwisePass::Above : PairwisePass::Lower;
}

// The grid's rows as it shows them, one list of texts per row, top to bottom.
inline QVector<QStringList> shownRows(const DataGrid* grid)
{
    const QAbstractItemModel* model = grid->model();
    QVector<QStringList> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < model->columnCount(); ++column)
            texts.append(model->index(row, column).data().toString());
        rows.append(texts);
    }
    return rows;
}

// Selects a row of the grid with the keyboard, as a user does: Ctrl+Home, then Down.
inline void selectRow(TResult_Form* form, int row)
{
    DataGrid* grid = form->resultGrid();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    for (int k = 0; k < row; ++k)
        QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(form->resTable().recNo(), row + 1);
}

} // namespace TestSupport
