/*
 * Computes the five result views of a group, each listed member's ranks and scores, and passes
 * them to the window's in-memory table. computeView sorts the members by number and indexes them,
 * then either groupView (views 0 to 2) reads averaged or single-rater scores and ranks everyone on
 * them, or memberView (views 3 and 4) reads each rater's sheet and counts the place he gave the
 * selected member; index runs again afterwards so the rank matrix cells follow the new ranks.
 * findDamagedRows and damageNotice report score rows no pass could produce. ResultTables holds
 * Res_Table, filled with the members by FillResTable and overwritten for each view by show.
 */
#include "results/ResultViews.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace ResultViews {

// Averages each member's scores over every rater, leaving out self-scores; a member nobody scored
// gets no row.
const QString AllRatersSql = QStringLiteral(
    "select ID_Men , avg( Ball_C ) as B_C , avg( Ball_M) as B_M from TEST where ID_Group = :Group_ID and "
    "ID_Men <> ID_Test group by ID_Men");
// The join is on the rater: his flag decides whether his rows count.
const QString ExpertRatersSql = QStringLiteral(
    "select TEST.ID_Men , avg( Ball_C ) as B_C , avg( Ball_M) as B_M from TEST inner join USER on TEST.ID_Test = "
    "USER.Men_ID where TEST.ID_Group = :Group_ID and IsExpert = 1 and ID_Men <> ID_Test group by TEST.ID_Men");
// One rater's rows as stored, not averaged and with no test on self-scores; views 2, 3 and 4 all
// use it.
const QString OneRaterSql =
    QStringLiteral("select TEST.ID_Men , Ball_C as B_C , Ball_M as B_M from TEST where TEST.ID_Group = :Group_ID and "
                   "ID_Test = :Men_ID");

// Raters who scored at least one member other than themselves.
const QString AllRatersCountSql =
    QStringLiteral("select count(distinct ID_Test) from TEST where ID_Group = :Group_ID and ID_Men <> ID_Test");
const QString ExpertRatersCountSql =
    QStringLiteral("select count(distinct TEST.ID_Test) from TEST inner join USER on TEST.ID_Test = USER.Men_ID where "
                   "TEST.ID_Group = :Group_ID and IsExpert = 1 and ID_Men <> ID_Test");

QString caption(int view)
{
    static const QString captions[ViewCount] = {
        QStringLiteral("Общий взгляд на группу"), QStringLiteral("Взгляд экспертов на группу"),
        QStringLiteral("Взгляд участника на группу"), QStringLiteral("Общий взгляд на члена группы"),
        QStringLiteral("Взгляд экспертов на члена группы")};
    // A view outside 0..ViewCount−1 gives an empty caption.
    return view >= 0 && view < ViewCount ? captions[view] : QString();
}

QString title(int view)
{
    static const QString titles[ViewCount] = {
        QStringLiteral("Общий взгляд на группу"), QStringLiteral("Взгляд экспертов на группу"),
        QStringLiteral("Взгляд на группу участника "), QStringLiteral("Взгляд группы на члена группы "),
        QStringLiteral("Взгляд экспертов на члена группы")};
    return view >= 0 && view < ViewCount ? titles[view] : QString();
}

// The input must already be descending with the missing scores last. Scores 9, 7, 7, 5 give ranks
// 1, 2, 2, 4: equal scores share the first position they reach, and the next distinct score takes
// its own position. A missing score gets 0 but still uses up a position.
QVector<int> competitionRanks(const QVector<std::optional<double>>& descendingScores)
{
    QVector<int> ranks;
    ranks.reserve(descendingScores.size());
    int position = 1;
    double previousScore = 0.0;
    int previousRank = 1;
    for (const std::optional<double>& score : descendingScores) {
        if (!score) {
            ranks.append(0);
        } else if (*score == previousScore) {
            ranks.append(previousRank);
        } else {
            ranks.append(position);
            previousScore = *score;
            previousRank = position;
        }
        ++position;
    }
    return ranks;
}

// Sorts the indices, ranks the sorted list, then puts each rank back at its member's index. Scores
// {5, none, 9, 5} sort to 9, 5, 5, none, rank to 1, 2, 2, 0 and come back as {2, 0, 1, 2}.
QVector<int> ranksOf(const QVector<std::optional<double>>& scores)
{
    const int count = int(scores.size());
    QVector<int> order(count);
    for (int k = 0; k < count; ++k)
        order[k] = k;
    // Descending, no score last; equal scores share a rank, so their order among themselves does not matter.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (scores[a].has_value() != scores[b].has_value())
            return scores[a].has_value();
        // Equal scores compare false both ways, which keeps the order a valid one for std::sort.
        return scores[a] && *scores[a] > *scores[b];
    });
    QVector<std::optional<double>> descending(count);
    for (int k = 0; k < count; ++k)
        descending[k] = scores[order[k]];
    const QVector<int> ranks = competitionRanks(descending);
    QVector<int> byPosition(count);
    for (int k = 0; k < count; ++k)
        byPosition[order[k]] = ranks[k];
    return byPosition;
}

DamagedRows findDamagedRows(Database& db, qint64 groupId)
{
    const qint64 members =
        db.scalar(QStringLiteral("select count(*) from USER where Group_ID = :g"), {{QStringLiteral("g"), groupId}})
            .toLongLong();
    Statement query(
        db, QStringLiteral(
                "select t.ID_Test, u.FIO, count(*) from TEST t left join USER u on u.Men_ID = t.ID_Test and "
                "u.Group_ID = t.ID_Group where t.ID_Group = :g and (typeof(t.Ball_C) <> 'integer' or "
                "typeof(t.Ball_M) <> 'integer' or t.Ball_C < 0 or t.Ball_M < 0 or t.Ball_C > :max or "
                "t.Ball_M > :max or u.Men_ID is null or not exists (select 1 from USER m where m.Men_ID = t.ID_Men "
                "and m.Group_ID = t.ID_Group) or (t.ID_Test, t.ID_Men) in (select ID_Test, ID_Men from TEST where "
                "ID_Group = :g group by ID_Test, ID_Men having count(*) > 1)) group by t.ID_Test order by u.FIO is "
                "null, u.FIO, "
                "t.ID_Test"));
    query.bind(QStringLiteral("g"), groupId);
    // A member is compared with each of the other members−1, for at most 2 points each: in a group
    // of 10 no score may exceed 18. A row counts as damaged when a score is not stored as an
    // integer or is out of that range, when the rater or the scored member is not in the group, or
    // when the same rater scored the same member twice.
    query.bind(QStringLiteral("max"), 2 * qMax<qint64>(0, members - 1));
    DamagedRows damaged;
    while (query.step()) {
        const QString name = query.value(1).toString();
        // A rater with no USER row in the group is named by his code.
        damaged.raters << (name.isEmpty() ? QStringLiteral("код %1").arg(query.value(0).toLongLong()) : name);
        damaged.rows += query.value(2).toInt();
    }
    return damaged;
}

QString damageNotice(const DamagedRows& damaged)
{
    if (damaged.rows == 0)
        return {};
    // Russian plural of the row count: 1 and 21 give "строка", 2 to 4 and 22 give "строки", 0, 5
    // to 20 and 112 give "строк", because 11 to 14 are tested on the last two digits first.
    const int tens = damaged.rows % 100;
    const int ones = damaged.rows % 10;
    const QString rows = tens >= 11 && tens <= 14 ? QStringLiteral("строк")
                         : ones == 1              ? QStringLiteral("строка")
                         : ones >= 2 && ones <= 4 ? QStringLiteral("строки")
                                                  : QStringLiteral("строк");
    return QStringLiteral("Внимание: в оценках группы %1 %2, которые не может дать ни тестирование, ни ввод оценок "
                          "(%3: %4). Результаты посчитаны с ними как есть; проверьте эти оценки в окне «Ввод "
                          "оценок...».")
        .arg(damaged.rows)
        .arg(rows, damaged.raters.size() == 1 ? QStringLiteral("оценщик") : QStringLiteral("оценщики"),
             damaged.raters.join(QStringLiteral(", ")));
}

double roundTwoDecimals(double score)
{
    // Half up on the decimal value the score stands for: an average such as 23/40 = 0.575 is held as
    // 0.57499999…, so the hundredths are first taken to four places, which leaves every average of up to a
    // thousand whole scores on the right side of its half.
    const double hundredths = std::round(score * 1e6) / 1e4;
    // 0.575: score × 1e6 rounds to 575000, divided by 1e4 is 57.5, and floor(58.0) / 100 gives
    // 0.58.
    return std::floor(hundredths + 0.5) / 100.0;
}

QString scoreText(double score, const QLocale& locale)
{
    return locale.toString(roundTwoDecimals(score), 'f', 2);
}

} // namespace ResultViews

namespace ResultViews {

QVector<Member> listedMembers(Dataset& menQuery)
{
    QVector<Member> members;
    {
        // Reads every record in the dataset's present order into a Member.
        const WalkGuard walk(menQuery);
        members.reserve(menQuery.recordCount());
        for (menQuery.first(); !menQuery.eof(); menQuery.next()) {
            Member member;
            member.menId = menQuery.asInteger(QStringLiteral("Men_ID"));
            member.number = menQuery.asInteger(QStringLiteral("NumberInList"));
            member.fio = menQuery.asString(QStringLiteral("FIO"));
            member.isMember = menQuery.asBoolean(QStringLiteral("IsMember"));
            member.isExpert = menQuery.asBoolean(QStringLiteral("IsExpert"));
            member.isMemberN = menQuery.asInteger(QStringLiteral("IsMemberN"));
            member.isExpertN = menQuery.asInteger(QStringLiteral("IsExpertN"));
            members.append(member);
        }
    }
    return members;
}

// Rank 1 lands in the far column and row: with n = 5, rangC 1 and rangM 2 go to column 5, row 4. A
// rank of 0 or above n gives the member no cell.
bool ViewResult::cellOf(qint64 rangC, qint64 rangM, int n, int& col, int& row)
{
    if (rangC < 1 || rangC > n || rangM < 1 || rangM > n)
        return false;
    col = int(n - rangC + 1);
    row = int(n - rangM + 1);
    return true;
}

// Rebuilds both lookups from scratch; it must run again whenever members or ranks change, which is
// why computeView calls it twice.
void ViewResult::index()
{
    m_rowOf.clear();
    m_cells.clear();
    for (int k = 0; k < size(); ++k) {
        m_rowOf.insert(members.at(k).menId, k);
        const MemberResult& r = rows.at(k);
        int col = 0;
        int row = 0;
        if (cellOf(r.rangC, r.rangM, size(), col, row))
            m_cells[cellKey(col, row)].append(k);
    }
}

QString ViewResult::cellText(int col, int row) const
{
    const int n = size();
    // Row 0 and column 0 hold the axis labels: with n = 5, row 1 of column 0 shows 5 and column 5
    // of row 0 shows 1. The corner and cells outside the grid are empty.
    if (col < 0 || row < 0 || col > n || row > n || (col == 0 && row == 0))
        return {};
    if (col == 0)
        return QString::number(n - row + 1);
    if (row == 0)
        return QString::number(n - col + 1);
    QStringList numbers;
    for (int k : standing(col, row))
        numbers << QString::number(members.at(k).number);
    return numbers.join(QStringLiteral(", "));
}

QStringList ViewResult::cellNames(int col, int row) const
{
    QStringList names;
    for (int k : standing(col, row))
        names << QString::number(members.at(k).number) + QStringLiteral(" — ") + members.at(k).fio;
    return names;
}

namespace {

std::optional<double> scoreOf(const QVariant& value)
{
    // A null field means the rater gave no score.
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

// Views 0 to 2: one statement gives each scored member his two scores; everyone ranks on them, the unscored with
// their zero.
void groupView(Database& db, qint64 groupId, int view, qint64 menId, ViewResult& result)
{
    const QString& sql = view == GroupView ? AllRatersSql : view == ExpertsView ? ExpertRatersSql : OneRaterSql;
    Statement statement(db, sql);
    statement.bind(QStringLiteral("Group_ID"), groupId);
    // Only the single-rater statement takes the rater's id.
    if (view == ParticipantView)
        statement.bind(QStringLiteral("Men_ID"), menId);
    const QLocale locale;
    bool any = false;
    while (statement.step()) {
        any = true;
        // People no longer in the group have no row.
        const int k = result.rowOf(statement.value(0).toLongLong());
        if (k < 0)
            continue;
        MemberResult& row = result.rows[k];
        // Every row, scored or not, goes into the ranking that follows, so an unscored member
        // ranks on the score its row already holds.
        row.scored = true;
        row.ballC = statement.value(1).toDouble();
        row.ballM = statement.value(2).toDouble();
        row.ballCText = scoreText(row.ballC, locale);
        row.ballMText = scoreText(row.ballM, locale);
    }
    QVector<std::optional<double>> c(result.size());
    QVector<std::optional<double>> m(result.size());
    for (int k = 0; k < result.size(); ++k) {
        c[k] = result.rows.at(k).ballC;
        m[k] = result.rows.at(k).ballM;
    }
    const QVector<int> rangC = ranksOf(c);
    const QVector<int> rangM = ranksOf(m);
    for (int k = 0; k < result.size(); ++k) {
        result.rows[k].rangC = rangC.at(k);
        result.rows[k].rangM = rangM.at(k);
    }
    // For one rater the count is 1 as soon as his sheet has any row at all.
    if (view == ParticipantView)
        result.raterCount = any ? 1 : 0;
    else
        result.raterCount = int(db.scalar(view == ExpertsView ? ExpertRatersCountSql : AllRatersCountSql,
                                          {{QStringLiteral("Group_ID"), groupId}})
                                    .toLongLong());
}

// The place a rater gave a member on one criterion: 1 + the number of strictly higher scores in his sheet; 0 when
// the member has no score there.
struct SheetPlace
{
    std::optional<double> own;
    int higher = 0;
};

// Views 3 and 4: each participant's sheet (each participant expert's for view 4) is read once; the place he gave
// the selected member is counted in it.
void memberView(Database& db, qint64 groupId, int view, qint64 menId, ViewResult& result)
{
    // One statement serves every rater; it is reset and its bindings cleared before each new
    // rater.
    Statement sheet(db, OneRaterSql);
    for (int k = 0; k < result.size(); ++k) {
        const Member& rater = result.members.at(k);
        // Only members rate here, and for view 4 only experts among them.
        if (!rater.isMember || (view == ExpertsOnMemberView && !rater.isExpert))
            continue;
        sheet.reset();
        sheet.clearBindings();
        sheet.bind(QStringLiteral("Group_ID"), groupId);
        sheet.bind(QStringLiteral("Men_ID"), rater.menId);
        // The selected member's first row counts, as the rows come; the scores of all rows, before or after it, are
        // compared with it.
        struct Row
        {
            std::optional<double> c;
            std::optional<double> m;
        };
        QVector<Row> rows;
        int own = -1;
        while (sheet.step()) {
            if (own < 0 && sheet.value(0).toLongLong() == menId)
                own = int(rows.size());
            rows.append({scoreOf(sheet.value(1)), scoreOf(sheet.value(2))});
        }
        // An empty sheet is not counted as a rater; a sheet that lacks the selected member counts
        // as a rater but gives no place.
        if (rows.isEmpty())
            continue;
        ++result.raterCount;
        if (own < 0)
            continue;
        const Row selected = rows.at(own);
        int higherC = 0;
        int higherM = 0;
        for (const Row& row : rows) {
            // Ties share a place: scores 8, 6, 6, 4 with the selected member's 6 give one higher
            // score and the place 2. Each place is written to the rater's own row, so the matrix
            // shows raters.
            higherC += selected.c && row.c && *row.c > *selected.c;
            higherM += selected.m && row.m && *row.m > *selected.m;
        }
        result.rows[k].rangC = selected.c ? 1 + higherC : 0;
        result.rows[k].rangM = selected.m ? 1 + higherM : 0;
    }
}

} // namespace

ViewResult computeView(Database& db, qint64 groupId, const QVector<Member>& members, int view, qint64 menId)
{
    ViewResult result;
    result.view = view;
    result.menId = menId;
    result.members = members;
    // Members are ordered by number before rows are sized and indexed; equal numbers keep the
    // list's order.
    std::stable_sort(result.members.begin(), result.members.end(),
                     [](const Member& a, const Member& b) { return a.number < b.number; });
    result.rows.resize(members.size());
    result.index();
    result.title = title(view);
    const int selected = result.rowOf(menId);
    // From view 2 on the selected member's name follows the title; an unknown menId appends
    // nothing but the space.
    if (view >= ParticipantView)
        result.title += QLatin1Char(' ') + (selected >= 0 ? result.members.at(selected).fio : QString());
    if (isMemberView(view))
        memberView(db, groupId, view, menId, result);
    else
        groupView(db, groupId, view, menId, result);
    // The ranks are now set, so the cells are built again from them.
    result.index();
    return result;
}

} // namespace ResultViews

namespace {

using F = MemTable::FieldType;

const QString IdMen = QStringLiteral("ID_Men");

QVector<MemTable::Index> scoreIndexes()
{
    // The two score indexes and the one on the number, which FillResTable makes current.
    return {{ResultTables::IndexBallC, QStringLiteral("Ball_C"), true},
            {ResultTables::IndexBallM, QStringLiteral("Ball_M"), true},
            {ResultTables::IndexNumb, QStringLiteral("NumberInList"), false}};
}

} // namespace

ResultTables::ResultTables(Database& db)
    : m_db(db), Res_Table(db, QStringLiteral("Res_Table"),
                {{IdMen, F::Integer},
                 {QStringLiteral("IsExpertN"), F::Integer},
                 {QStringLiteral("IsMemberN"), F::Integer},
                 {QStringLiteral("NumberInList"), F::Integer},
                 {QStringLiteral("FIO"), F::Text},
                 {QStringLiteral("IsMember"), F::Boolean},
                 {QStringLiteral("IsExpert"), F::Boolean},
                 {QStringLiteral("Rang_C"), F::Integer},
                 {QStringLiteral("Rang_M"), F::Integer},
                 {QStringLiteral("Ball_C"), F::Float},
                 {QStringLiteral("Ball_M"), F::Float},
                 {QStringLiteral("Ball_Cstr"), F::Text},
                 {QStringLiteral("Ball_Mstr"), F::Text}},
                scoreIndexes())
{
}

void ResultTables::FillResTable(const QVector<ResultViews::Member>& members)
{
    Res_Table.create();
    QVector<QVector<QVariant>> rows;
    rows.reserve(members.size());
    for (const ResultViews::Member& m : members) {
        // Each row's thirteen values follow the name list passed to appendRows below, not the
        // order the fields were declared in; ranks start at 0 and scores at 0 with the text "0".
        rows.append({m.menId, m.fio, m.isExpertN, m.isExpert, m.isMemberN, m.isMember, m.number, 0, 0, 0.0, 0.0,
                     QStringLiteral("0"), QStringLiteral("0")});
    }
    Res_Table.appendRows({IdMen, QStringLiteral("FIO"), QStringLiteral("IsExpertN"), QStringLiteral("IsExpert"),
                          QStringLiteral("IsMemberN"), QStringLiteral("IsMember"), QStringLiteral("NumberInList"),
                          QStringLiteral("Rang_C"), QStringLiteral("Rang_M"), QStringLiteral("Ball_C"),
                          QStringLiteral("Ball_M"), QStringLiteral("Ball_Cstr"), QStringLiteral("Ball_Mstr")},
                         rows);
    Res_Table.first();
    Res_Table.setIndexName(IndexNumb);
}

void ResultTables::show(const ResultViews::ViewResult& result)
{
    const WalkGuard still(Res_Table);
    const WriteBatch batch(m_db);
    const QStringList fields{QStringLiteral("Rang_C"), QStringLiteral("Rang_M"), QStringLiteral("Ball_C"),
                             QStringLiteral("Ball_M"), QStringLiteral("Ball_Cstr"), QStringLiteral("Ball_Mstr")};
    QVector<int> columns;
    for (const QString& field : fields)
        columns << Res_Table.fieldIndex(field);
    // The values are gathered in one pass and written column by column at the end.
    const int count = Res_Table.recordCount();
    QVector<QVector<QVariant>> values(columns.size(), QVector<QVariant>(count));
    const int idColumn = Res_Table.fieldIndex(IdMen);
    // All six fields are written together, row by row, in the table's present order.
    for (int row = 0; row < count; ++row) {
        const int k = result.rowOf(Res_Table.valueAt(row, idColumn).toLongLong());
        // A table row whose member is not in the result gets a default MemberResult.
        const ResultViews::MemberResult r = k >= 0 ? result.rows.at(k) : ResultViews::MemberResult();
        values[0][row] = r.rangC;
        values[1][row] = r.rangM;
        values[2][row] = r.ballC;
        values[3][row] = r.ballM;
        values[4][row] = r.ballCText;
        values[5][row] = r.ballMText;
    }
    Res_Table.setColumns(columns, values);
}
