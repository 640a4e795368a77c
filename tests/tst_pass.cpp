// The paired-comparison pass without a window: pair order, answers in both matrices, stepping back across the switch
// of criterion, the finish, the scores; the score sheet and its answers replaced in one transaction, the answers gone
// with what they belong to; the demonstration database.

#include "assessment/DemoDatabase.h"
#include "assessment/PairwisePass.h"
#include "assessment/ScoreRecords.h"
#include "databases/DbRecords.h"
#include "people/PeopleRecords.h"
#include "store/Database.h"
#include "support/ScoreSheet.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

TMen menOf(int n)
{
    TMen men(2);
    for (int k = 0; k < n; ++k) {
        men[0].append(QString::number(100 + k));
        men[1].append(QStringLiteral("Член группы %1").arg(k));
    }
    return men;
}

// The pass's position as "criterion:i-j".
QString where(const PairwisePass& pass)
{
    return QStringLiteral("%1:%2-%3").arg(pass.criterion()).arg(pass.first()).arg(pass.second());
}

struct Store
{
    Store()
    {
        if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("DB")))
            qFatal("cannot make the program folder");
        db.connect(folder());
    }
    QString folder() const { return QDir(dir.path()).filePath(QStringLiteral("DB")); }
    // A group with `n` members; returns their Men_IDs.
    QVector<qint32> group(int n)
    {
        db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'База')"));
        groupId = PeopleRecords::addGroup(db, 1, QStringLiteral("Группа"), QDate(), QString());
        QVector<qint32> ids;
        for (int k = 0; k < n; ++k)
            ids.append(PeopleRecords::addMember(db, groupId, {k + 1, QStringLiteral("Член %1").arg(k + 1), true,
                                                              false, QString()}));
        return ids;
    }
    QStringList sheet(qint32 testId) { return TestSupport::scoreSheet(db, groupId, testId); }
    QTemporaryDir dir;
    Database db;
    qint32 groupId = 0;
};

} // namespace

class TestPass : public QObject
{
    Q_OBJECT
private slots:
    void pairOrder_data();
    void pairOrder();
    void answerFillsMirroredCells_data();
    void answerFillsMirroredCells();
    void backAcrossTheSwitch();
    void finishedPassIgnoresEverything();
    void scoresWorkedByHand();
    void fewerThanTwoMembersRefused();
    void sheetReplacedAsAWhole();
    void failedSheetKeepsTheOldOne();
    void sheetOfAGoneRaterOrMember();
    void answersGoWithWhatTheyBelongTo_data();
    void answersGoWithWhatTheyBelongTo();
    void demoDatabase();
    void makeDbAddsDemoOnlyToANewFolder();
};

void TestPass::pairOrder_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("2 members") << 2 << QStringList{"1:0-1", "2:0-1"};
    QTest::newRow("3 members") << 3 << QStringList{"1:0-1", "1:0-2", "1:1-2", "2:0-1", "2:0-2", "2:1-2"};
    QStringList four;
    for (const char* criterion : {"1", "2"})
        for (const char* pair : {"0-1", "0-2", "0-3", "1-2", "1-3", "2-3"})
            four.append(QStringLiteral("%1:%2").arg(criterion, pair));
    QTest::newRow("4 members") << 4 << four;
}

void TestPass::pairOrder()
{
    QFETCH(int, n);
    QFETCH(QStringList, expected);
    PairwisePass pass(menOf(n));
    QCOMPARE(pass.pairCount(), expected.size());
    QStringList asked;
    while (!pass.finished()) {
        QCOMPARE(pass.pairNumber(), asked.size() + 1);
        QCOMPARE(pass.canGoBack(), !asked.isEmpty());
        asked.append(where(pass));
        QVERIFY(pass.answer(PairwisePass::Equal));
    }
    QCOMPARE(asked, expected);
}

void TestPass::answerFillsMirroredCells_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("lowerCell"); // A[j][i]: the second's view of the first
    QTest::addColumn<int>("upperCell"); // A[i][j]
    QTest::newRow("Выше") << int(PairwisePass::Above) << 2 << 0;
    QTest::newRow("Одинаковы") << int(PairwisePass::Equal) << 1 << 1;
    QTest::newRow("Ниже") << int(PairwisePass::Lower) << 0 << 2;
}

void TestPass::answerFillsMirroredCells()
{
    QFETCH(int, tag);
    QFETCH(int, lowerCell);
    QFETCH(int, upperCell);
    PairwisePass pass(menOf(3));
    pass.answer(PairwisePass::Equal); // (0, 1)
    pass.answer(tag);                 // (0, 2) on abilities
    QCOMPARE(pass.answers(PairwisePass::Abilities)[2][0], lowerCell);
    QCOMPARE(pass.answers(PairwisePass::Abilities)[0][2], upperCell);
    QCOMPARE(pass.answers(PairwisePass::Abilities)[0][0], 0);
    // The same answer on the other criterion lands in its own matrix only.
    for (int k = 0; k < 2; ++k)
        pass.answer(PairwisePass::Equal);
    QCOMPARE(where(pass), QStringLiteral("2:0-2"));
    pass.answer(2 - tag);
    QCOMPARE(pass.answers(PairwisePass::Morals)[2][0], upperCell);
    QCOMPARE(pass.answers(PairwisePass::Morals)[0][2], lowerCell);
    QCOMPARE(pass.answers(PairwisePass::Abilities)[2][0], lowerCell);
}

void TestPass::backAcrossTheSwitch()
{
    PairwisePass pass(menOf(3));
    QVERIFY(!pass.back()); // the first pair: nowhere to go
    QCOMPARE(where(pass), QStringLiteral("1:0-1"));
    pass.answer(PairwisePass::Above);
    QVERIFY(pass.back());
    QCOMPARE(where(pass), QStringLiteral("1:0-1"));
    QVERIFY(!pass.canGoBack());

    for (int k = 0; k < 3; ++k)
        pass.answer(PairwisePass::Above);
    QCOMPARE(where(pass), QStringLiteral("2:0-1"));
    QVERIFY(pass.back());
    QCOMPARE(where(pass), QStringLiteral("1:1-2"));
    QCOMPARE(pass.pairNumber(), 3);
    // The earlier answer stays until the pair is answered again, and then both cells change.
    QCOMPARE(pass.answers(PairwisePass::Abilities)[2][1], 2);
    pass.answer(PairwisePass::Lower);
    QCOMPARE(where(pass), QStringLiteral("2:0-1"));
    QCOMPARE(pass.answers(PairwisePass::Abilities)[2][1], 0);
    QCOMPARE(pass.answers(PairwisePass::Abilities)[1][2], 2);

    // Back repeated down to the first pair of the pass.
    int steps = 0;
    while (pass.back())
        ++steps;
    QCOMPARE(steps, 3);
    QCOMPARE(where(pass), QStringLiteral("1:0-1"));
}

void TestPass::finishedPassIgnoresEverything()
{
    PairwisePass pass(menOf(2));
    pass.answer(PairwisePass::Above);
    QVERIFY(!pass.finished());
    pass.answer(PairwisePass::Lower);
    QVERIFY(pass.finished());
    const TAnswers abilities = pass.answers(PairwisePass::Abilities);
    const TAnswers morals = pass.answers(PairwisePass::Morals);
    QVERIFY(!pass.answer(PairwisePass::Equal));
    QVERIFY(!pass.back());
    QCOMPARE(pass.answers(PairwisePass::Abilities), abilities);
    QCOMPARE(pass.answers(PairwisePass::Morals), morals);
    QCOMPARE(abilities, (TAnswers{{0, 0}, {2, 0}}));
    QCOMPARE(morals, (TAnswers{{0, 2}, {0, 0}}));
}

void TestPass::scoresWorkedByHand()
{
    // Abilities: 0 above 1, 0 same as 2, 1 below 2. Member 0 is higher than 1 (2) and the same as 2 (1): 3.
    // Member 1 is lower than both: 0. Member 2: the same as 0 (1) and higher than 1 (2): 3.
    // Morals: 0 below 1, 0 below 2, 1 same as 2: member 0 gets 0, member 1 gets 2 + 1, member 2 gets 2 + 1.
    PairwisePass pass(menOf(3));
    for (int tag : {PairwisePass::Above, PairwisePass::Equal, PairwisePass::Lower, PairwisePass::Lower,
                    PairwisePass::Lower, PairwisePass::Equal})
        pass.answer(tag);
    QVERIFY(pass.finished());
    const QVector<ScoreRecords::Score> scores = pass.scores();
    QCOMPARE(scores.size(), 3);
    const QVector<QVector<int>> expected{{100, 3, 0}, {101, 0, 3}, {102, 3, 3}};
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(scores[k].menId, expected[k][0]);
        QCOMPARE(scores[k].ballC, expected[k][1]);
        QCOMPARE(scores[k].ballM, expected[k][2]);
    }
    // Every score lies within 0 … 2(n − 1), and the extremes are reached.
    PairwisePass top(menOf(4));
    while (!top.finished())
        top.answer(top.first() == 0 ? PairwisePass::Above : PairwisePass::Equal);
    QCOMPARE(top.scores()[0].ballC, 6);
    QCOMPARE(top.scores()[1].ballM, 2); // lower than member 0, the same as the other two
}

void TestPass::fewerThanTwoMembersRefused()
{
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PairwisePass(menOf(1)));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PairwisePass(menOf(0)));
}

void TestPass::sheetReplacedAsAWhole()
{
    Store store;
    const QVector<qint32> ids = store.group(3);
    ScoreRecords::replaceSheet(store.db, store.groupId, ids[0], {{ids[0], 1, 2}, {ids[1], 3, 4}, {ids[2], 0, 0}});
    // Another rater's sheet is not touched by the first rater's second pass.
    ScoreRecords::replaceSheet(store.db, store.groupId, ids[1], {{ids[0], 4, 4}});
    ScoreRecords::replaceSheet(store.db, store.groupId, ids[0], {{ids[1], 2, 2}, {ids[2], 4, 1}});
    QCOMPARE(store.sheet(ids[0]), (QStringList{QStringLiteral("%1:2/2").arg(ids[1]),
                                               QStringLiteral("%1:4/1").arg(ids[2])}));
    QCOMPARE(store.sheet(ids[1]), QStringList{QStringLiteral("%1:4/4").arg(ids[0])});
}

void TestPass::failedSheetKeepsTheOldOne()
{
    Store store;
    const QVector<qint32> ids = store.group(3);
    ScoreRecords::replaceSheet(store.db, store.groupId, ids[0], {{ids[0], 1, 1}, {ids[1], 2, 2}, {ids[2], 3, 3}});
    const QStringList before = store.sheet(ids[0]);
    // The last row of the new sheet fails after the old rows were deleted and two new ones inserted.
    store.db.exec(QStringLiteral("create temp trigger refuse before insert on TestDb.TEST when new.ID_Men = %1 "
                                 "begin select raise(abort, 'disk full'); end")
                      .arg(ids[2]));
    QVERIFY_THROWS_EXCEPTION(StoreError, ScoreRecords::replaceSheet(store.db, store.groupId, ids[0],
                                                                    {{ids[0], 4, 4}, {ids[1], 4, 4}, {ids[2], 4, 4}}));
    QCOMPARE(store.sheet(ids[0]), before);
}

void TestPass::sheetOfAGoneRaterOrMember()
{
    Store store;
    const QVector<qint32> ids = store.group(3);
    ScoreRecords::replaceSheet(store.db, store.groupId, ids[1], {{ids[0], 1, 1}});
    // A member removed meanwhile by another copy gets no row; the others are stored.
    store.db.exec(QStringLiteral("delete from USER where Men_ID = %1").arg(ids[2]));
    ScoreRecords::replaceSheet(store.db, store.groupId, ids[1], {{ids[0], 2, 2}, {ids[2], 4, 4}});
    QCOMPARE(store.sheet(ids[1]), QStringList{QStringLiteral("%1:2/2").arg(ids[0])});
    // A rater removed meanwhile: nothing is written.
    store.db.exec(QStringLiteral("delete from USER where Men_ID = %1").arg(ids[1]));
    QVERIFY_THROWS_EXCEPTION(RecordGone,
                             ScoreRecords::replaceSheet(store.db, store.groupId, ids[1], {{ids[0], 0, 0}}));
    QCOMPARE(store.sheet(ids[1]), QStringList{QStringLiteral("%1:2/2").arg(ids[0])});
    // A group removed meanwhile: the same.
    store.db.exec(QStringLiteral("delete from \"GROUP\""));
    QVERIFY_THROWS_EXCEPTION(RecordGone,
                             ScoreRecords::replaceSheet(store.db, store.groupId, ids[0], {{ids[0], 0, 0}}));
    QCOMPARE(store.sheet(ids[0]), QStringList());
}

namespace {
// A finished pass whose answers depend on `seed`, so that two passes of one rater differ.
PairwisePass passOf(const QVector<qint32>& ids, int seed)
{
    TMen men(2);
    for (const qint32 id : ids) {
        men[0].append(QString::number(id));
        men[1].append(QString());
    }
    PairwisePass pass(men);
    while (!pass.finished())
        pass.answer((pass.first() * 7 + pass.second() * 3 + pass.criterion() + seed) % 3);
    return pass;
}

// Every row of PAIRS as "ID_Group|ID_Test|Criterion|ID_First|ID_Second|Answer", in the order they were stored.
QStringList allPairs(Database& db)
{
    QStringList rows;
    Statement select(db, QStringLiteral("select ID_Group, ID_Test, Criterion, ID_First, ID_Second, Answer from PAIRS"
                                        " order by rowid"));
    while (select.step()) {
        QStringList columns;
        for (int c = 0; c < 6; ++c)
            columns.append(select.value(c).toString());
        rows.append(columns.join(QLatin1Char('|')));
    }
    return rows;
}
} // namespace

void TestPass::answersGoWithWhatTheyBelongTo_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("member removed") << "member";
    QTest::newRow("group removed") << "group";
    QTest::newRow("database removed") << "database";
    QTest::newRow("sheet replaced by a new pass") << "pass";
    QTest::newRow("sheet replaced by the manual entry") << "entry";
    QTest::newRow("sheet confirmed unchanged by the manual entry") << "confirmed";
}

void TestPass::answersGoWithWhatTheyBelongTo()
{
    QFETCH(QString, change);
    Store store;
    Database& db = store.db;
    // Two databases with a group each, every member with a pass of his own.
    const qint32 dbA = DbRecords::create(db, QStringLiteral("A"), {});
    const qint32 dbB = DbRecords::create(db, QStringLiteral("B"), {});
    const qint32 groupA = PeopleRecords::addGroup(db, dbA, QStringLiteral("A"), QDate(), QString());
    const qint32 groupB = PeopleRecords::addGroup(db, dbB, QStringLiteral("B"), QDate(), QString());
    const auto membersOf = [&](qint32 group, int n) {
        QVector<qint32> ids;
        for (int k = 0; k < n; ++k)
            ids.append(PeopleRecords::addMember(db, group, {k + 1, QStringLiteral("Член %1").arg(k), true, false, {}}));
        for (const qint32 rater : ids) {
            const PairwisePass pass = passOf(ids, rater);
            ScoreRecords::replaceSheet(db, group, rater, pass.scores(), pass.pairAnswers());
        }
        return ids;
    };
    const QVector<qint32> a = membersOf(groupA, 4);
    const QVector<qint32> b = membersOf(groupB, 3);
    const QStringList before = allPairs(db);
    QCOMPARE(before.size(), 4 * 12 + 3 * 6);

    // The member in the middle of the list is shown first in some pairs and second in others.
    const qint32 man = a[1];
    QStringList added;
    std::function<bool(const QStringList&)> gone; // of a row split into its columns
    const auto inGroupA = [&](const QStringList& row) { return row[0].toInt() == groupA; };
    if (change == QLatin1String("member")) {
        PeopleRecords::removeMember(db, groupA, man);
        gone = [&](const QStringList& row) {
            return inGroupA(row) && (row[1].toInt() == man || row[3].toInt() == man || row[4].toInt() == man);
        };
    } else if (change == QLatin1String("group")) {
        PeopleRecords::removeGroup(db, groupA);
        gone = inGroupA;
    } else if (change == QLatin1String("database")) {
        DbRecords::remove(db, dbA);
        gone = inGroupA;
    } else {
        gone = [&](const QStringList& row) { return inGroupA(row) && row[1].toInt() == man; };
        if (change == QLatin1String("pass")) {
            const PairwisePass pass = passOf(a, 1000);
            ScoreRecords::replaceSheet(db, groupA, man, pass.scores(), pass.pairAnswers());
            for (const ScoreRecords::PairAnswer& answer : pass.pairAnswers())
                added.append(QStringLiteral("%1|%2|%3|%4|%5|%6")
                                 .arg(groupA)
                                 .arg(man)
                                 .arg(answer.criterion)
                                 .arg(answer.first)
                                 .arg(answer.second)
                                 .arg(answer.answer));
        } else if (change == QLatin1String("entry")) {
            // The entry's OK: scores typed by hand, no answers behind them.
            QVERIFY(ScoreRecords::replaceSheetIfUnchanged(db, groupA, man, {{a[0], 1, 1}},
                                                          ScoreRecords::readSheet(db, groupA, man)));
        } else {
            // OK on the pass's own scores, untouched: nothing is written and the answers stay.
            const PairwisePass pass = passOf(a, man);
            QVERIFY(ScoreRecords::replaceSheetIfUnchanged(db, groupA, man, pass.scores(),
                                                          ScoreRecords::readSheet(db, groupA, man)));
            gone = [](const QStringList&) { return false; };
        }
    }

    QStringList expected;
    for (const QString& row : before) {
        if (!gone(row.split(QLatin1Char('|'))))
            expected.append(row);
    }
    QVERIFY(change == QLatin1String("confirmed") || expected.size() < before.size());
    QCOMPARE(allPairs(db), expected + added);
}

void TestPass::demoDatabase()
{
    Store store;
    const qint32 dbId = DemoDatabase::create(store.db);
    QCOMPARE(store.db.scalar(QStringLiteral("select DB_Name from DB where DB_ID = %1").arg(dbId)).toString(),
             QStringLiteral("Демонстрационная база"));
    QCOMPARE(store.db.scalar(QStringLiteral("select length(Password) from DB")).toInt(), 0);
    QCOMPARE(store.db.scalar(QStringLiteral("select group_concat(Group_Name) from \"GROUP\"")).toString(),
             QStringLiteral("Демонстрационная группа"));
    QCOMPARE(store.db.scalar(QStringLiteral("select group_concat(NumberInList) from (select NumberInList from USER "
                                            "order by NumberInList)"))
                 .toString(),
             QStringLiteral("1,2,3,4,5,6,7,8"));
    QCOMPARE(store.db.scalar(QStringLiteral("select sum(IsExpert) || '/' || sum(not IsMember) from USER")).toString(),
             QStringLiteral("2/1"));
    // Every participant, and no one else, has a complete sheet of scores within 0 … 14.
    QCOMPARE(store.db
                 .scalar(QStringLiteral("select count(*) from USER u where IsMember and (select count(*) from TEST t "
                                        "where t.ID_Test = u.Men_ID and t.ID_Group = u.Group_ID) = 8"))
                 .toInt(),
             7);
    QCOMPARE(store.db.scalar(QStringLiteral("select count(*) from TEST")).toInt(), 7 * 8);
    QCOMPARE(store.db.scalar(QStringLiteral("select count(*) from TEST where Ball_C not between 0 and 14 or "
                                            "Ball_M not between 0 and 14"))
                 .toInt(),
             0);
    // Each pass keeps its answers: 28 pairs on each criterion.
    QCOMPARE(store.db
                 .scalar(QStringLiteral("select count(*) from (select ID_Test from PAIRS group by ID_Test "
                                        "having count(*) = 56 and count(distinct Criterion || ':' || ID_First || '-' ||"
                                        " ID_Second) = 56)"))
                 .toInt(),
             7);
    QCOMPARE(store.db.scalar(QStringLiteral("select count(*) from PAIRS")).toInt(), 7 * 56);
    // A pass's scores always add up to n(n − 1) per criterion: every pair hands out 2 points.
    QCOMPARE(store.db
                 .scalar(QStringLiteral("select count(*) from (select ID_Test from TEST group by ID_Test "
                                        "having sum(Ball_C) <> 56 or sum(Ball_M) <> 56)"))
                 .toInt(),
             0);
}

void TestPass::makeDbAddsDemoOnlyToANewFolder()
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("DB"));
    const auto makeDb = [&] { return QProcess::execute(QStringLiteral(KOLTRA_MAKEDB), {folder}); };
    const auto tableFiles = [&] { return QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files); };
    // A new folder that cannot be laid out is left without table files, so that the next run starts afresh.
    QVERIFY(QDir().mkpath(QDir(folder).filePath(QStringLiteral("Test.DAT"))));
    QVERIFY(makeDb() != 0);
    QCOMPARE(tableFiles(), QStringList());
    QVERIFY(QDir(QDir(folder).filePath(QStringLiteral("Test.DAT"))).removeRecursively());
    QCOMPARE(makeDb(), 0);
    QCOMPARE(tableFiles().size(), 5);
    {
        Database db;
        db.connect(folder);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from TEST")).toInt(), 56);
        // The user removes the demonstration and keeps a database of their own.
        db.exec(QStringLiteral("delete from TEST"));
        db.exec(QStringLiteral("delete from USER"));
        db.exec(QStringLiteral("delete from \"GROUP\""));
        db.exec(QStringLiteral("update DB set DB_Name = 'Моя база'"));
    }
    QCOMPARE(makeDb(), 0);
    Database db;
    db.connect(folder);
    QCOMPARE(db.scalar(QStringLiteral("select group_concat(DB_Name) from DB")).toString(), QStringLiteral("Моя база"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from USER")).toInt(), 0);
    db.disconnect();
    // A folder of an older version, without the answers file, is no new installation: it gets only the file.
    QVERIFY(QFile::remove(QDir(folder).filePath(QStringLiteral("Pairs.DAT"))));
    QCOMPARE(makeDb(), 0);
    QCOMPARE(tableFiles().size(), 5);
    db.connect(folder);
    QCOMPARE(db.scalar(QStringLiteral("select group_concat(DB_Name) from DB")).toString(), QStringLiteral("Моя база"));
}

QTEST_GUILESS_MAIN(TestPass)
#include "tst_pass.moc"
