// The five result views without a window: the ranking, the shown scores, and every view computed on a small group
// whose expected ranks are worked out by hand below.

#include "data/DataMod.h"
#include "results/ResultViews.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Scores = QVector<std::optional<double>>;

// A group of six in a throw-away database folder:
//   #1 Анна   participant, expert     rates everyone
//   #2 Борис  participant             rates everyone
//   #3 Вера   participant             rates everyone
//   #4 Глеб   expert, not a participant
//   #5 Дина   participant without a pass
//   #6 Ефим   not a participant, joined after the passes: nobody rated him
// Rater 99 has left the group but his pass is still there; rater #1 also rated 98, who has left.
class Fixture
{
public:
    Fixture()
    {
        if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("DB")))
            qFatal("cannot make the program folder");
        dm = std::make_unique<TMain_DataModule>(dir.path());
        if (!dm->DataModuleCreate())
            qFatal("cannot open the store");
        db().exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'База')"));
        db().exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name) values (7, 1, 'Группа')"));
        const struct
        {
            int id;
            const char* fio;
            bool member;
            bool expert;
        } men[] = {{1, "Анна", true, true},  {2, "Борис", true, false}, {3, "Вера", true, false},
                   {4, "Глеб", false, true}, {5, "Дина", true, false},  {6, "Ефим", false, false}};
        for (const auto& man : men) {
            db().exec(QStringLiteral("insert into USER (Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert, "
                                     "IsMemberN, IsExpertN) values (:id, 7, :id, :fio, :m, :e, :m, :e)"),
                      {{QStringLiteral("id"), man.id},
                       {QStringLiteral("fio"), QString::fromUtf8(man.fio)},
                       {QStringLiteral("m"), int(man.member)},
                       {QStringLiteral("e"), int(man.expert)}});
        }
        // Scores of members #1 to #5 on both criteria.
        rate(1, {8, 6, 4, 2, 0}, {8, 2, 6, 4, 1});
        rate(2, {3, 8, 6, 2, 0}, {6, 8, 3, 4, 0});
        rate(3, {6, 5, 8, 2, 0}, {5, 2, 8, 4, 1});
        score(99, 1, 7, 7);
        score(1, 98, 5, 5);
        score(1, 1, 8, 8, 8); // another group: never counted
        // The main window lists the members by name, descending: not the order of their numbers.
        dm->Men_Query.setSql(TMain_DataModule::MenQueryBase + QStringLiteral(" order by FIO desc"));
        dm->Men_Query.setParam(QStringLiteral("Group_ID"), 7);
        dm->Men_Query.open();
        tables = std::make_unique<ResultTables>(db());
        list();
    }
    // The members as the main window lists them, into the window's table.
    void list()
    {
        members = ResultViews::listedMembers(dm->Men_Query);
        tables->FillResTable(members);
    }
    // A view computed and written into the window's table.
    void compute(int view, qint64 selected)
    {
        result = ResultViews::computeView(db(), 7, members, view, selected);
        tables->show(result);
    }
    Database& db() { return dm->Main_Database; }
    void score(int rater, int rated, int c, int m, int group = 7)
    {
        db().exec(QStringLiteral("insert into TEST values (:g, :t, :r, :c, :m)"), {{QStringLiteral("g"), group},
                                                                                   {QStringLiteral("t"), rater},
                                                                                   {QStringLiteral("r"), rated},
                                                                                   {QStringLiteral("c"), c},
                                                                                   {QStringLiteral("m"), m}});
    }
    void rate(int rater, const QVector<int>& c, const QVector<int>& m)
    {
        for (int k = 0; k < c.size(); ++k)
            score(rater, k + 1, c.at(k), m.at(k));
    }
    // Res_Table walked from its first row: "number:Rang_C/Rang_M:Ball_Cstr/Ball_Mstr" per member.
    QStringList walk()
    {
        MemTable& res = tables->resTable();
        QStringList rows;
        for (res.first(); !res.eof(); res.next()) {
            rows.append(QStringLiteral("%1:%2/%3:%4/%5")
                            .arg(res.asInteger(QStringLiteral("NumberInList")))
                            .arg(res.asInteger(QStringLiteral("Rang_C")))
                            .arg(res.asInteger(QStringLiteral("Rang_M")))
                            .arg(res.asString(QStringLiteral("Ball_Cstr")), res.asString(QStringLiteral("Ball_Mstr"))));
        }
        return rows;
    }

    QTemporaryDir dir;
    std::unique_ptr<TMain_DataModule> dm;
    std::unique_ptr<ResultTables> tables;
    QVector<ResultViews::Member> members;
    ResultViews::ViewResult result;
};

Scores scores(std::initializer_list<double> values, int empty = 0)
{
    Scores list;
    for (double value : values)
        list.append(value);
    for (int k = 0; k < empty; ++k)
        list.append(std::nullopt);
    return list;
}

} // namespace

Q_DECLARE_METATYPE(Scores)

class TestResultViews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void ranking_data();
    void ranking();
    void scoreText_data();
    void scoreText();
    void views_data();
    void views();
    void expertViewWithoutExperts();
    void emptyGroup();
    void damagedRows_data();
    void damagedRows();
};

void TestResultViews::ranking_data()
{
    QTest::addColumn<Scores>("descending");
    QTest::addColumn<QVector<int>>("ranks");
    QTest::newRow("a tie at the top") << scores({5, 5, 3}) << QVector<int>{1, 1, 3};
    QTest::newRow("averages") << scores({7.5, 7.5, 6.25}) << QVector<int>{1, 1, 3};
    QTest::newRow("three at the top, then the fourth place") << scores({9, 9, 9, 4}) << QVector<int>{1, 1, 1, 4};
    QTest::newRow("alike to two decimals, apart beyond") << scores({22.0 / 3, 7.33}) << QVector<int>{1, 2};
    QTest::newRow("all zero") << scores({0, 0, 0}) << QVector<int>{1, 1, 1};
    QTest::newRow("empty scores rank 0") << scores({6, 6, 2}, 2) << QVector<int>{1, 1, 3, 0, 0};
}

// The ranks of a list in descending order; and the same scores reversed, ranked by position.
void TestResultViews::ranking()
{
    QFETCH(Scores, descending);
    QFETCH(QVector<int>, ranks);
    QCOMPARE(ResultViews::competitionRanks(descending), ranks);
    Scores reversed(descending.crbegin(), descending.crend());
    QVector<int> expected(ranks.crbegin(), ranks.crend());
    QCOMPARE(ResultViews::ranksOf(reversed), expected);
}

void TestResultViews::scoreText_data()
{
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "en_US"
                          << "0.00";
    QTest::newRow("whole") << 7.0 << "en_US"
                           << "7.00";
    QTest::newRow("a third") << 16.0 / 3 << "en_US"
                             << "5.33";
    QTest::newRow("two thirds") << 2.0 / 3 << "en_US"
                                << "0.67";
    QTest::newRow("an eighth, half up") << 1.0 / 8 << "en_US"
                                        << "0.13";
    // 23/40 is held just below 0.575: still half up.
    QTest::newRow("a half held below itself") << 23.0 / 40 << "en_US"
                                              << "0.58";
    QTest::newRow("Russian separator") << 7.5 << "ru_RU"
                                       << "7,50";
}

void TestResultViews::scoreText()
{
    QFETCH(double, score);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(ResultViews::scoreText(score, QLocale(locale)), text);
}

void TestResultViews::views_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("selected"); // Men_ID of the selected member
    QTest::addColumn<QStringList>("rows");
    // Others' ratings averaged; rater 99 counts, the rating of 98 does not; #6 has no row: "0".
    QTest::newRow("0: all raters") << 0 << 0 << QStringList{"1:2/1:5.33/6.00", "2:1/4:5.50/2.00", "3:3/2:5.00/4.50",
                                                            "4:4/3:2.00/4.00", "5:5/5:0.00/0.67", "6:5/6:0/0"};
    // Rater #1 alone is an expert with a pass; his rating of himself is left out.
    QTest::newRow("1: experts") << 1 << 0 << QStringList{"1:4/5:0/0",       "2:1/3:6.00/2.00", "3:2/1:4.00/6.00",
                                                         "4:3/2:2.00/4.00", "5:4/4:0.00/1.00", "6:4/5:0/0"};
    QTest::newRow("2: participant #2, himself included")
        << 2 << 2 << QStringList{"1:3/2:3.00/6.00", "2:1/1:8.00/8.00", "3:2/4:6.00/3.00",
                                 "4:4/3:2.00/4.00", "5:5/5:0.00/0.00", "6:5/5:0/0"};
    // The place each participant gave #1; #5 has no pass, #4 and #6 are no participants.
    QTest::newRow("3: the group on #1") << 3 << 1 << QStringList{"1:1/1:0/0", "2:3/2:0/0", "3:2/2:0/0",
                                                                 "4:0/0:0/0", "5:0/0:0/0", "6:0/0:0/0"};
    // #4 is an expert but no participant.
    QTest::newRow("4: the experts on #1")
        << 4 << 1 << QStringList{"1:1/1:0/0", "2:0/0:0/0", "3:0/0:0/0", "4:0/0:0/0", "5:0/0:0/0", "6:0/0:0/0"};
    QTest::newRow("3: the group on #3") << 3 << 3 << QStringList{"1:4/2:0/0", "2:2/4:0/0", "3:1/1:0/0",
                                                                 "4:0/0:0/0", "5:0/0:0/0", "6:0/0:0/0"};
}

// Every view after another one (the previous view's values must not survive) and walked by number afterwards.
void TestResultViews::views()
{
    QFETCH(int, view);
    QFETCH(int, selected);
    QFETCH(QStringList, rows);
    Fixture f;
    f.compute(view == 0 ? 2 : 0, 2);
    f.compute(view, selected);
    QCOMPARE(f.walk(), rows);
    // The matrix: everyone ranked on both criteria stands on his cell; the rank titles run n … 1.
    int standing = 0;
    for (int k = 0; k < f.result.size(); ++k) {
        int col = 0;
        int row = 0;
        const ResultViews::MemberResult& r = f.result.rows.at(k);
        if (!ResultViews::ViewResult::cellOf(r.rangC, r.rangM, f.result.size(), col, row))
            continue;
        ++standing;
        QVERIFY(f.result.cellText(col, row)
                    .split(QStringLiteral(", "))
                    .contains(QString::number(f.result.members.at(k).number)));
    }
    int placed = 0;
    for (int col = 1; col <= 6; ++col)
        for (int row = 1; row <= 6; ++row)
            placed += f.result.standing(col, row).size();
    QCOMPARE(placed, standing);
    QCOMPARE(f.result.cellText(0, 1), QStringLiteral("6"));
    QCOMPARE(f.result.cellText(6, 0), QStringLiteral("1"));
    if (view == ResultViews::ExpertsView) {
        // #1 and #6 share ranks 4 and 5.
        QCOMPARE(f.result.cellText(3, 2), QStringLiteral("1, 6"));
        QCOMPARE(f.result.cellNames(3, 2), (QStringList{"1 — Анна", "6 — Ефим"}));
    }
}

void TestResultViews::expertViewWithoutExperts()
{
    Fixture f;
    f.db().exec(QStringLiteral("update USER set IsExpert = 0, IsExpertN = 0"));
    f.dm->Men_Query.open();
    f.list();
    f.compute(ResultViews::ExpertsView, 0);
    QCOMPARE(f.walk(), (QStringList{"1:1/1:0/0", "2:1/1:0/0", "3:1/1:0/0", "4:1/1:0/0", "5:1/1:0/0", "6:1/1:0/0"}));
    f.compute(ResultViews::ExpertsOnMemberView, 1);
    QCOMPARE(f.walk(), (QStringList{"1:0/0:0/0", "2:0/0:0/0", "3:0/0:0/0", "4:0/0:0/0", "5:0/0:0/0", "6:0/0:0/0"}));
}

void TestResultViews::emptyGroup()
{
    Fixture f;
    f.dm->Men_Query.setParam(QStringLiteral("Group_ID"), 8);
    f.dm->Men_Query.open();
    f.list();
    for (int view = 0; view < ResultViews::ViewCount; ++view) {
        f.compute(view, 0);
        QVERIFY(f.tables->resTable().isEmpty());
        QCOMPARE(f.result.size(), 0);
    }
}

// Rows no pass or entry can produce, planted into the fixture, whose rows of #1 on member 98 and of rater 99 (both
// gone from the group) are damaged already.
void TestResultViews::damagedRows_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("raters");

    const QStringList base{QStringLiteral("Анна"), QStringLiteral("код 99")};
    QTest::newRow("as the fixture is") << "" << 2 << base;
    // Six members: scores run from 0 to 10.
    QTest::newRow("above 2(n - 1)") << "update TEST set Ball_C = 11 where ID_Test = 2 and ID_Men = 3" << 3
                                    << QStringList{"Анна", "Борис", "код 99"};
    QTest::newRow("the highest is fine") << "update TEST set Ball_M = 10 where ID_Test = 2 and ID_Men = 3" << 2 << base;
    QTest::newRow("below 0") << "update TEST set Ball_M = -1 where ID_Test = 3 and ID_Men = 1" << 3
                             << QStringList{"Анна", "Вера", "код 99"};
    QTest::newRow("NULL") << "update TEST set Ball_C = NULL where ID_Test = 3 and ID_Men = 2" << 3
                          << QStringList{"Анна", "Вера", "код 99"};
    QTest::newRow("text") << "update TEST set Ball_M = 'пять' where ID_Test = 2 and ID_Men = 1" << 3
                          << QStringList{"Анна", "Борис", "код 99"};
    QTest::newRow("a row twice") << "insert into TEST values (7, 3, 1, 5, 5)" << 4
                                 << QStringList{"Анна", "Вера", "код 99"};
    QTest::newRow("another group's rows do not count") << "insert into TEST values (8, 3, 1, 99, 99)" << 2 << base;
}

void TestResultViews::damagedRows()
{
    QFETCH(QString, plant);
    QFETCH(int, rows);
    QFETCH(QStringList, raters);
    Fixture f;
    if (!plant.isEmpty())
        f.db().exec(plant);
    const ResultViews::DamagedRows damaged = ResultViews::findDamagedRows(f.db(), 7);
    QCOMPARE(damaged.rows, rows);
    QCOMPARE(damaged.raters, raters);
    const QString notice = ResultViews::damageNotice(damaged);
    QVERIFY2(notice.startsWith(QStringLiteral("Внимание: в оценках группы %1 строк").arg(rows)), qPrintable(notice));
    QVERIFY(notice.contains(raters.join(QStringLiteral(", "))));
    QVERIFY(ResultViews::damageNotice({}).isEmpty());
}

QTEST_GUILESS_MAIN(TestResultViews)
#include "tst_resultviews.moc"
