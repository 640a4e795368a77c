#pragma once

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
    explicit Group(int size)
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

    ProgramFolder folder;
};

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
