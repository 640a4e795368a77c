#include "results/ResultViews.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace ResultViews {

const QString AllRatersSql = QStringLiteral(
    "select ID_Men , avg( Ball_C ) as B_C , avg( Ball_M) as B_M from TEST where ID_Group = :Group_ID and "
    "ID_Men <> ID_Test group by ID_Men");
// The join is on the rater: his flag decides whether his rows count.
const QString ExpertRatersSql = QStringLiteral(
    "select TEST.ID_Men , avg( Ball_C ) as B_C , avg( Ball_M) as B_M from TEST inner join USER on TEST.ID_Test = "
    "USER.Men_ID where TEST.ID_Group = :Group_ID and IsExpert = 1 and ID_Men <> ID_Test group by TEST.ID_Men");
const QString OneRaterSql =
    QStringLiteral("select TEST.ID_Men , Ball_C as B_C , Ball_M as B_M from TEST where TEST.ID_Group = :Group_ID and "
                   "ID_Test = :Men_ID");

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

namespace {

// The ranks of one criterion by row. The walk follows the descending index on the score (ties in the order of
// appending, no score last), taken from the rows in memory rather than by reading the table again in that order: a
// member view ranks one table per rater.
QVector<QVariant> ranksOn(const MemTable& table, const QString& scoreField)
{
    const int scoreColumn = table.fieldIndex(scoreField);
    const int keyColumn = table.fieldIndex(MemTable::RowKey);
    const int count = table.recordCount();
    QVector<int> order(count);
    QVector<std::optional<double>> scores(count);
    QVector<qint64> keys(count);
    for (int row = 0; row < count; ++row) {
        order[row] = row;
        const QVariant score = table.valueAt(row, scoreColumn);
        scores[row] = score.isNull() ? std::nullopt : std::optional<double>(score.toDouble());
        keys[row] = table.valueAt(row, keyColumn).toLongLong();
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (scores[a].has_value() != scores[b].has_value())
            return scores[a].has_value();
        if (scores[a] && *scores[a] != *scores[b])
            return *scores[a] > *scores[b];
        return keys[a] < keys[b];
    });
    QVector<std::optional<double>> descending(count);
    for (int k = 0; k < count; ++k)
        descending[k] = scores[order[k]];
    const QVector<int> ranks = competitionRanks(descending);
    QVector<QVariant> byRow(count);
    for (int k = 0; k < count; ++k)
        byRow[order[k]] = ranks[k];
    return byRow;
}

} // namespace

void rankTable(MemTable& table)
{
    // Both criteria are worked out first and written together: one write per row instead of two.
    table.setColumns({table.fieldIndex(QStringLiteral("Rang_C")), table.fieldIndex(QStringLiteral("Rang_M"))},
                     {ranksOn(table, QStringLiteral("Ball_C")), ranksOn(table, QStringLiteral("Ball_M"))});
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
    query.bind(QStringLiteral("max"), 2 * qMax<qint64>(0, members - 1));
    DamagedRows damaged;
    while (query.step()) {
        const QString name = query.value(1).toString();
        damaged.raters << (name.isEmpty() ? QStringLiteral("код %1").arg(query.value(0).toLongLong()) : name);
        damaged.rows += query.value(2).toInt();
    }
    return damaged;
}

QString damageNotice(const DamagedRows& damaged)
{
    if (damaged.rows == 0)
        return {};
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
    return std::floor(hundredths + 0.5) / 100.0;
}

QString scoreText(double score, const QLocale& locale)
{
    return locale.toString(roundTwoDecimals(score), 'f', 2);
}

} // namespace ResultViews

namespace {

using F = MemTable::FieldType;

const QString IdMen = QStringLiteral("ID_Men");
const QString RangC = QStringLiteral("Rang_C");
const QString RangM = QStringLiteral("Rang_M");
const QString BallC = QStringLiteral("Ball_C");
const QString BallM = QStringLiteral("Ball_M");
const QString BallCstr = QStringLiteral("Ball_Cstr");
const QString BallMstr = QStringLiteral("Ball_Mstr");

QVector<MemTable::Index> scoreIndexes()
{
    return {{ResultTables::IndexBallC, BallC, true},
            {ResultTables::IndexBallM, BallM, true},
            {ResultTables::IndexNumb, QStringLiteral("NumberInList"), false}};
}

} // namespace

ResultTables::ResultTables(Database& db, Dataset& resultQuery, qint64 groupId)
    : m_db(db), m_resultQuery(resultQuery), m_groupId(groupId), Res_Table(db, QStringLiteral("Res_Table"),
                                                                          {{IdMen, F::Integer},
                                                                           {QStringLiteral("IsExpertN"), F::Integer},
                                                                           {QStringLiteral("IsMemberN"), F::Integer},
                                                                           {QStringLiteral("NumberInList"), F::Integer},
                                                                           {QStringLiteral("FIO"), F::Text},
                                                                           {QStringLiteral("IsMember"), F::Boolean},
                                                                           {QStringLiteral("IsExpert"), F::Boolean},
                                                                           {RangC, F::Integer},
                                                                           {RangM, F::Integer},
                                                                           {BallC, F::Float},
                                                                           {BallM, F::Float},
                                                                           {BallCstr, F::Text},
                                                                           {BallMstr, F::Text}},
                                                                          scoreIndexes()),
      Tmp_Table(db, QStringLiteral("Tmp_Table"),
                {{IdMen, F::Integer},
                 {QStringLiteral("NumberInList"), F::Integer},
                 {RangC, F::Integer},
                 {RangM, F::Integer},
                 {BallC, F::Float},
                 {BallM, F::Float}},
                scoreIndexes())
{
}

void ResultTables::FillResTable(Dataset& menQuery)
{
    Res_Table.create();
    QVector<QVector<QVariant>> rows;
    {
        const WalkGuard walk(menQuery);
        rows.reserve(menQuery.recordCount());
        for (menQuery.first(); !menQuery.eof(); menQuery.next()) {
            rows.append(
                {menQuery.value(QStringLiteral("Men_ID")), menQuery.asString(QStringLiteral("FIO")),
                 menQuery.asInteger(QStringLiteral("IsExpertN")), menQuery.asBoolean(QStringLiteral("IsExpert")),
                 menQuery.asInteger(QStringLiteral("IsMemberN")), menQuery.asBoolean(QStringLiteral("IsMember")),
                 menQuery.asInteger(QStringLiteral("NumberInList")), 0.0, 0.0, QStringLiteral("0"),
                 QStringLiteral("0")});
        }
    }
    Res_Table.appendRows({IdMen, QStringLiteral("FIO"), QStringLiteral("IsExpertN"), QStringLiteral("IsExpert"),
                          QStringLiteral("IsMemberN"), QStringLiteral("IsMember"), QStringLiteral("NumberInList"),
                          BallC, BallM, BallCstr, BallMstr},
                         rows);
    Res_Table.first();
}

void ResultTables::ClearResults()
{
    m_raterCount = 0;
    m_scored.clear();
    const WalkGuard still(Res_Table);
    Res_Table.setInAllRows({{RangC, 0},
                            {RangM, 0},
                            {BallC, 0.0},
                            {BallM, 0.0},
                            {BallCstr, QStringLiteral("0")},
                            {BallMstr, QStringLiteral("0")}});
}

void ResultTables::prepareGroupView(int view, qint64 menId)
{
    m_resultQuery.close();
    m_resultQuery.clearParams();
    m_view = view;
    switch (view) {
    case ResultViews::GroupView:
        m_resultQuery.setSql(ResultViews::AllRatersSql);
        break;
    case ResultViews::ExpertsView:
        m_resultQuery.setSql(ResultViews::ExpertRatersSql);
        break;
    case ResultViews::ParticipantView:
        m_resultQuery.setSql(ResultViews::OneRaterSql);
        m_resultQuery.setParam(QStringLiteral("Men_ID"), menId);
        break;
    default:
        throw StoreError(QStringLiteral("No statement for view %1").arg(view));
    }
    m_resultQuery.setParam(QStringLiteral("Group_ID"), m_groupId);
}

void ResultTables::CalcGroupView()
{
    const WriteBatch batch(m_db);
    m_resultQuery.open();
    copyScores();
    ResultViews::rankTable(Res_Table);
    if (m_view == ResultViews::ParticipantView)
        m_raterCount = m_resultQuery.isEmpty() ? 0 : 1;
    else
        m_raterCount = int(m_db.scalar(m_view == ResultViews::ExpertsView ? ResultViews::ExpertRatersCountSql
                                                                          : ResultViews::AllRatersCountSql,
                                       {{QStringLiteral("Group_ID"), m_groupId}})
                               .toLongLong());
}

void ResultTables::copyScores()
{
    // Rows of the table by member, in its present order; the writes below do not reorder it.
    QHash<qint64, int> rowOf;
    const int idColumn = Res_Table.fieldIndex(IdMen);
    for (int row = 0; row < Res_Table.recordCount(); ++row)
        rowOf.insert(Res_Table.valueAt(row, idColumn).toLongLong(), row);
    // Members without a result row keep what ClearResults left; all four fields are written together, row by row.
    const QVector<int> columns{Res_Table.fieldIndex(BallCstr), Res_Table.fieldIndex(BallMstr),
                               Res_Table.fieldIndex(BallC), Res_Table.fieldIndex(BallM)};
    QVector<QVector<QVariant>> values(columns.size(), QVector<QVariant>(Res_Table.recordCount()));
    for (int k = 0; k < columns.size(); ++k)
        for (int row = 0; row < Res_Table.recordCount(); ++row)
            values[k][row] = Res_Table.valueAt(row, columns.at(k));
    const QLocale locale;
    for (m_resultQuery.first(); !m_resultQuery.eof(); m_resultQuery.next()) {
        // People no longer in the group have no row.
        const auto found = rowOf.constFind(m_resultQuery.asInteger(IdMen));
        if (found == rowOf.constEnd())
            continue;
        m_scored.insert(found.key());
        const double c = m_resultQuery.asFloat(QStringLiteral("B_C"));
        const double m = m_resultQuery.asFloat(QStringLiteral("B_M"));
        values[0][*found] = ResultViews::scoreText(c, locale);
        values[1][*found] = ResultViews::scoreText(m, locale);
        values[2][*found] = c;
        values[3][*found] = m;
    }
    Res_Table.setColumns(columns, values);
}

void ResultTables::CalcMemberView(qint64 menId, int view)
{
    m_view = view;
    Tmp_Table.create();
    const DropOnExit dropTmp(Tmp_Table);
    const WriteBatch batch(m_db);
    const int idColumn = Res_Table.fieldIndex(IdMen);
    const int memberColumn = Res_Table.fieldIndex(QStringLiteral("IsMember"));
    const int expertColumn = Res_Table.fieldIndex(QStringLiteral("IsExpert"));
    const int rangCColumn = Res_Table.fieldIndex(RangC);
    const int rangMColumn = Res_Table.fieldIndex(RangM);
    const QStringList tmpFields{IdMen, BallC, BallM};

    for (int row = 0; row < Res_Table.recordCount(); ++row) {
        m_resultQuery.close();
        Tmp_Table.emptyTable();
        if (!Res_Table.valueAt(row, memberColumn).toBool()) {
            Res_Table.setValueAt(row, rangCColumn, 0);
            Res_Table.setValueAt(row, rangMColumn, 0);
            continue;
        }
        if (view == ResultViews::ExpertsOnMemberView && !Res_Table.valueAt(row, expertColumn).toBool())
            continue;
        m_resultQuery.setSql(ResultViews::OneRaterSql);
        m_resultQuery.clearParams();
        m_resultQuery.setParam(QStringLiteral("Group_ID"), m_groupId);
        m_resultQuery.setParam(QStringLiteral("Men_ID"), Res_Table.valueAt(row, idColumn));
        m_resultQuery.open();
        if (m_resultQuery.isEmpty())
            continue;
        ++m_raterCount;
        QVector<QVector<QVariant>> scores;
        scores.reserve(m_resultQuery.recordCount());
        for (m_resultQuery.first(); !m_resultQuery.eof(); m_resultQuery.next()) {
            scores.append({m_resultQuery.value(IdMen), m_resultQuery.value(QStringLiteral("B_C")),
                           m_resultQuery.value(QStringLiteral("B_M"))});
        }
        Tmp_Table.appendRows(tmpFields, scores);
        ResultViews::rankTable(Tmp_Table);
        if (Tmp_Table.locate(IdMen, menId)) {
            Res_Table.setValueAt(row, rangCColumn, Tmp_Table.asInteger(RangC));
            Res_Table.setValueAt(row, rangMColumn, Tmp_Table.asInteger(RangM));
        }
    }
}

void ResultTables::computeView(int view, qint64 menId)
{
    ClearResults();
    if (ResultViews::isMemberView(view)) {
        CalcMemberView(menId, view);
    } else {
        prepareGroupView(view, menId);
        CalcGroupView();
    }
    Res_Table.setIndexName(IndexNumb);
}
