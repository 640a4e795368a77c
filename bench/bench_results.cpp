// Timing of the results on a large store: one logical database with a group of 150 members who all took a pass and
// 10 000 other groups of 30, one in ten of them fully rated (about 920 000 rows of TEST); the big group's passes keep
// their answers (150 raters × 2 × 11 175 pairs). Each figure is the median of several runs, in milliseconds, beside
// the one SQL statement that yields the same complete result. Run it from the build folder:
//   bench/koltra-bench [repetitions]

#include "data/DataMod.h"
#include "app/Resources.h"
#include "data/Settings.h"
#include "platform/ExcelApplication.h"
#include "platform/Messages.h"
#include "results/KoltraTemplate.h"
#include "results/GroupConsistency.h"
#include "results/ResultViews.h"
#include "results/Result_Frm.h"
#include "widgets/BubbleChart.h"
#include "widgets/RankGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The big group takes ID 1; the other groups take IDs 2 to 10 001.
constexpr int BigGroupSize = 150;
constexpr int OtherGroups = 10000;
constexpr int OtherGroupSize = 30;
constexpr qint64 BigGroupId = 1;

// Runs per figure; the first argument replaces it, and main keeps it at 1 or more.
int repetitions = 7;

// Sorts its own copy; with an even count it takes the upper of the two middle values, index 2 for
// 4 runs, and it needs a non-empty list.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeMs(const std::function<void()>& work)
{
    std::vector<double> runs;
    for (int k = 0; k < repetitions; ++k) {
        QElapsedTimer timer;
        timer.start();
        work();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(runs);
}

// Members and complete score sheets: every participant rates every member of his group, himself included.
void fill(Database& db)
{
    // A fixed seed makes every run fill the same store.
    QRandomGenerator random(20261212);
    // All inserts go in one transaction, committed at the end of fill.
    Transaction transaction(db);
    db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'Школа')"));
    Statement group(db, QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name, Date_Test) "
                                       "values (:id, 1, :name, '2026-10-14')"));
    Statement member(db, QStringLiteral("insert into USER (Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert, "
                                        "IsMemberN, IsExpertN) values (:id, :g, :n, :fio, 1, :e, 1, :e)"));
    Statement score(db, QStringLiteral("insert into TEST values (:g, :t, :m, :c, :b)"));
    // Men_ID runs on across groups, so IDs stay unique and the big group, added first, holds IDs 1
    // to 150.
    qint64 nextMen = 1;
    auto addGroup = [&](qint64 id, int size, bool rated) {
        group.reset();
        group.bindAt(1, id);
        group.bindAt(2, QStringLiteral("Группа %1").arg(id));
        // An insert yields no rows; step is called until it reports the statement done.
        while (group.step()) {
        }
        const qint64 first = nextMen;
        for (int n = 1; n <= size; ++n, ++nextMen) {
            member.reset();
            member.bindAt(1, nextMen);
            member.bindAt(2, id);
            member.bindAt(3, n);
            member.bindAt(4, QStringLiteral("Константинопольская Александра Вячеславовна %1").arg(n));
            // The fifth parameter is bound to both :e places: every tenth member in the list is an
            // expert in both pairs of flags.
            member.bindAt(5, n % 10 == 0 ? 1 : 0);
            while (member.step()) {
            }
        }
        if (!rated)
            return;
        // Scores are drawn from 0 to 2 × (size − 1) inclusive: 0 to 58 for a group of 30, 0 to 298
        // for 150.
        const int top = 2 * (size - 1);
        // size × size rows per rated group: 22 500 for the big group and 900 for each rated group
        // of 30; 22 500 + 1 000 × 900 = 922 500 rows of TEST.
        for (qint64 rater = first; rater < first + size; ++rater) {
            for (qint64 rated = first; rated < first + size; ++rated) {
                score.reset();
                score.bindAt(1, id);
                score.bindAt(2, rater);
                score.bindAt(3, rated);
                score.bindAt(4, random.bounded(top + 1));
                score.bindAt(5, random.bounded(top + 1));
                while (score.step()) {
                }
            }
        }
    };
    // Added first so its members are 1 to 150, the numbers the PAIRS loop below uses directly.
    addGroup(BigGroupId, BigGroupSize, true);
    // The big group's answers, pair by pair, both criteria.
    Statement answer(db, QStringLiteral("insert into PAIRS values (:g, :t, :c, :f, :s, :a)"));
    // 150 raters × 2 criteria × 11 175 pairs with first < second (150 × 149 / 2) gives 3 352 500
    // rows of PAIRS.
    for (qint64 rater = 1; rater <= BigGroupSize; ++rater) {
        for (int criterion = 1; criterion <= 2; ++criterion) {
            for (qint64 first = 1; first <= BigGroupSize; ++first) {
                for (qint64 second = first + 1; second <= BigGroupSize; ++second) {
                    answer.reset();
                    answer.bindAt(1, BigGroupId);
                    answer.bindAt(2, rater);
                    answer.bindAt(3, criterion);
                    answer.bindAt(4, first);
                    answer.bindAt(5, second);
                    answer.bindAt(6, random.bounded(3));
                    while (answer.step()) {
                    }
                }
            }
        }
    }
    for (int k = 0; k < OtherGroups; ++k)
        addGroup(BigGroupId + 1 + k, OtherGroupSize, k % 10 == 0);
    transaction.commit();
}

// The complete result of a view in one statement: every member of the group in the order of the numbers, with both
// ranks, both scores as two-decimal texts and the number of raters.
QString groupViewSql(const QString& scores, const QString& raters)
{
    // The %1 query is expected to give ID_Men, B_C and B_M per scored member; the left join keeps
    // unscored members with 0 and shows their scores as '0'. rank() gives ties the same rank and
    // skips the following ones: scores 9, 9, 7 rank 1, 1, 3. %2 is the rater count, repeated on
    // every row.
    return QStringLiteral(
               "with s as materialized (%1), r as (select u.Men_ID, u.NumberInList, coalesce(s.B_C, 0) as c, coalesce(s.B_M, 0) "
               "as m, s.ID_Men is not null as scored from USER u left join s on s.ID_Men = u.Men_ID where "
               "u.Group_ID = :Group_ID) select Men_ID, rank() over (order by c desc), rank() over (order by m desc), "
               "case when scored then printf('%.2f', c) else '0' end, case when scored then printf('%.2f', m) else "
               "'0' end, (%2) from r order by NumberInList")
        .arg(scores, raters);
}

// Views 3 and 4 in one statement: the place each participant (expert) gave the selected member, 1 + the scores
// above his in the rater's sheet, and the number of raters with a sheet.
QString memberViewSql(bool experts)
{
    // The place is 1 plus the number of the rater's scores above the one he gave the selected
    // member: a score of 10 with 12 and 15 above it gives place 3. Raters outside who, or without
    // a score for the selected member, get 0; the last column is the same count on every row.
    const QString who = experts ? QStringLiteral("u.IsMember = 1 and u.IsExpert = 1") : QStringLiteral("u.IsMember = 1");
    return QStringLiteral(
               "with sel as materialized (select ID_Test, Ball_C, Ball_M from TEST where ID_Group = :Group_ID and ID_Men = "
               ":Men_ID) select u.Men_ID, case when %1 and sel.Ball_C is not null then 1 + (select count(*) from "
               "TEST t where t.ID_Group = :Group_ID and t.ID_Test = u.Men_ID and t.Ball_C > sel.Ball_C) else 0 end, "
               "case when %1 and sel.Ball_M is not null then 1 + (select count(*) from TEST t where t.ID_Group = "
               ":Group_ID and t.ID_Test = u.Men_ID and t.Ball_M > sel.Ball_M) else 0 end, (select count(*) from USER u "
               "where u.Group_ID = :Group_ID and %1 and exists (select 1 from TEST t where t.ID_Group = :Group_ID and "
               "t.ID_Test = u.Men_ID)) from USER u left join sel on sel.ID_Test = u.Men_ID where u.Group_ID = "
               ":Group_ID order by u.NumberInList")
        .arg(who);
}

// A statement run to its last row, every column read.
void runBare(Database& db, const QString& sql, const Params& params)
{
    // Every column of every row is read, so the bare figure includes fetching the values, as the
    // program's own computation does.
    Statement statement(db, sql);
    statement.bindAll(params);
    qint64 sink = 0;
    while (statement.step())
        for (int column = 0; column < statement.columnCount(); ++column)
            sink += statement.value(column).isValid();
    (void)sink;
}

struct Row
{
    QString name;
    double ms;
    double bare; // 0: no bare statement to compare with
};

} // namespace

int main(int argc, char* argv[])
{
    // Without a platform chosen by the caller, Qt draws offscreen, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-number reads as 0 and becomes 1.
    if (argc > 1)
        repetitions = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    initKoltraResources();
    // A message box would wait for a user who is not there.
    Messages::setHandler([](const Messages::Request& request) -> QMessageBox::StandardButton {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
        std::exit(1);
    });

    QTemporaryDir dir;
    // The scratch folder stands in as the program folder and needs a DB subfolder before the data
    // module opens the store.
    if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("DB"))) {
        std::fprintf(stderr, "cannot make a scratch program folder\n");
        return 1;
    }
    // Settings are pointed at a file in the scratch folder.
    Settings::setFilePathForTesting(QDir(dir.path()).filePath(QStringLiteral("Koltra.ini")));
    TMain_DataModule dm(dir.path());
    // The global pointer is cleared at the end, before dm goes out of scope.
    Main_DataModule = &dm;
    if (!dm.DataModuleCreate()) {
        std::fprintf(stderr, "cannot open the store\n");
        return 1;
    }
    Database& db = dm.Main_Database;
    QElapsedTimer fillTimer;
    fillTimer.start();
    fill(db);
    // The count is read back from the store, to print beside the fill time.
    const qint64 testRows = db.scalar(QStringLiteral("select count(*) from TEST")).toLongLong();
    std::printf("Store: %lld rows of TEST, %d groups, filled in %.1f s; median of %d runs, ms\n\n",
                static_cast<long long>(testRows), OtherGroups + 1, double(fillTimer.elapsed()) / 1000, repetitions);

    QVector<Row> rows;
    // ID 1 is the database row fill inserted.
    dm.CurrentDB_ID = 1;
    rows.append({QStringLiteral("Group list re-query (10 001 groups)"), timeMs([&] { dm.openGroupQuery({}); }), 0});
    // The group query is placed on the big group, so the member list that follows is the big
    // group's.
    dm.Group_Query.locate(QStringLiteral("Group_ID"), BigGroupId);
    rows.append({QStringLiteral("Member list re-query (150 members)"), timeMs([&] {
                     dm.openMenQuery({{QStringLiteral("NumberInList"), false}});
                 }),
                 0});

    QVector<ResultViews::Member> members;
    rows.append({QStringLiteral("Members listed"), timeMs([&] { members = ResultViews::listedMembers(dm.Men_Query); }),
                 0});
    // The first listed member is the one views 3 and 4 are computed for; the list must not be
    // empty.
    const qint64 selected = members.first().menId;
    // Indexed by view number, in the order of the views: three group views, then the participants'
    // and the experts' views of one member.
    const QString bareSql[] = {
        groupViewSql(ResultViews::AllRatersSql, ResultViews::AllRatersCountSql),
        groupViewSql(ResultViews::ExpertRatersSql, ResultViews::ExpertRatersCountSql),
        groupViewSql(ResultViews::OneRaterSql, QStringLiteral("select 1")), memberViewSql(false),
        memberViewSql(true)};
    for (int view = 0; view < ResultViews::ViewCount; ++view) {
        const double ms = timeMs([&] { ResultViews::computeView(db, BigGroupId, members, view, selected); });
        Params params{{QStringLiteral("Group_ID"), BigGroupId}};
        // Views from ParticipantView on are about one member and also need Men_ID.
        if (view >= ResultViews::ParticipantView)
            params.append({QStringLiteral("Men_ID"), selected});
        const double bare = timeMs([&] { runBare(db, bareSql[view], params); });
        rows.append({QStringLiteral("View %1 computed").arg(view), ms, bare});
    }
    // The bare side reads every answer of the group, the rows the consistency page is built from.
    rows.append({QStringLiteral("Consistency page (3 352 500 answers)"),
                 timeMs([&] { ResultViews::computeConsistency(db, BigGroupId, members); }),
                 timeMs([&] {
                     runBare(db,
                             QStringLiteral("select ID_Test, Criterion, ID_First, ID_Second, Answer from PAIRS where "
                                            "ID_Group = :Group_ID"),
                             {{QStringLiteral("Group_ID"), BigGroupId}});
                 })});

    // The window itself: a view switch as the user makes it (computation, matrix and chart), and the painting.
    double switchMs[ResultViews::ViewCount] = {};
    double matrixMs = 0;
    double chartMs = 0;
    double exportMs = 0;
    int workbooks = 0;
    const QString documents = QDir(dir.path()).filePath(QStringLiteral("Documents"));
    QDir(dir.path()).mkpath(QStringLiteral("Templates"));
    KoltraTemplate::writeTemplate(QDir(dir.path()).filePath(QStringLiteral("Templates/Koltra.xlt")));
    // Each written workbook reports through the callback, so workbooks counts the exports that
    // wrote a file.
    TResult_Form::setExcelFactoryForTesting([&](const QString& name, auto) -> std::unique_ptr<ExcelApplication> {
        return KoltraTemplate::makeApplication(documents, name, [&](const QString&) { ++workbooks; });
    });
    // Queued before the results window opens, it runs once that window's own event loop is
    // turning, measures, and closes the window with accept, which returns from ExecuteResult_Form.
    QTimer::singleShot(0, [&] {
        // The window is taken as the active modal widget, and failing that searched for among the
        // top-level widgets.
        auto* form = qobject_cast<TResult_Form*>(QApplication::activeModalWidget());
        if (!form) {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<TResult_Form*>(widget))
                    form = found;
        }
        if (!form) {
            std::fprintf(stderr, "the results window did not open\n");
            std::exit(1);
        }
        for (int view = 0; view < ResultViews::ViewCount; ++view) {
            switchMs[view] = timeMs([&] {
                form->ShowView(view);
                // grab paints the widget into a pixmap, so each switch includes drawing the
                // matrix.
                form->rangGrid()->viewport()->grab();
                // The chart is drawn only for the views below GroupOnMemberView.
                if (view < ResultViews::GroupOnMemberView)
                    form->chart()->grab();
            });
        }
        form->ShowView(0);
        matrixMs = timeMs([&] { form->rangGrid()->viewport()->grab(); });
        chartMs = timeMs([&] { form->chart()->grab(); });
        // The export runs once per repetition; the count of written workbooks is checked against
        // repetitions after the window closes.
        exportMs = timeMs([&] { form->exportAction()->trigger(); });
        form->accept();
    });
    ExecuteResult_Form(qint32(BigGroupId));

    rows.append({QStringLiteral("Rank matrix drawn (151 × 151)"), matrixMs, 0});
    rows.append({QStringLiteral("Chart drawn (150 bubbles)"), chartMs, 0});
    for (int view = 0; view < ResultViews::ViewCount; ++view)
        rows.append({QStringLiteral("View %1 in the window, drawn").arg(view), switchMs[view], 0});
    // Each export has to write exactly one workbook; any other count ends the run with status 1.
    if (workbooks != repetitions) {
        std::fprintf(stderr, "the export wrote %d workbooks in %d runs\n", workbooks, repetitions);
        return 1;
    }
    rows.append({QStringLiteral("Export of view 0 to a written workbook"), exportMs, 0});

    std::printf("%-42s %10s %10s %8s\n", "What", "ms", "bare SQL", "ratio");
    for (const Row& row : rows) {
        // The ratio is printed only for rows that have a bare statement to compare with.
        if (row.bare > 0)
            std::printf("%-42s %10.2f %10.2f %8.2f\n", qPrintable(row.name), row.ms, row.bare, row.ms / row.bare);
        else
            std::printf("%-42s %10.2f\n", qPrintable(row.name), row.ms);
    }
    Main_DataModule = nullptr;
    return 0;
}
