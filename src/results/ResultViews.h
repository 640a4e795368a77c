#pragma once

#include "store/MemTable.h"

#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The five result views of a group. Each turns the group's score rows of TEST into one score pair and one rank pair
// per member, in the in-memory table Res_Table:
//   0  the average judgement of all raters (a rater's rating of himself left out),
//   1  the same over the experts' ratings only,
//   2  the judgement of one participant, his rating of himself included,
//   3  for every participant, the place he gave one member among all he rated,
//   4  the same for the participants who are experts.
// No widgets here: the results window shows the table, the benchmark and the tests drive it directly.
namespace ResultViews {

inline constexpr int ViewCount = 5;
inline constexpr int GroupView = 0;
inline constexpr int ExpertsView = 1;
inline constexpr int ParticipantView = 2;
inline constexpr int GroupOnMemberView = 3;
inline constexpr int ExpertsOnMemberView = 4;

// What the toolbar button and the menu item of a view say.
QString caption(int view);
// The title line of a view; views 2 to 4 are followed by " " and the selected member's name.
QString title(int view);
// The view looks at one member (3, 4) rather than at the group.
inline bool isMemberView(int view)
{
    return view >= GroupOnMemberView;
}
// The view needs a selected participant (2).
inline bool needsParticipant(int view)
{
    return view == ParticipantView;
}

// The statements. Their rows have the columns ID_Men, B_C and B_M; :Group_ID and :Men_ID are bound.
extern const QString AllRatersSql;    // view 0
extern const QString ExpertRatersSql; // view 1
extern const QString OneRaterSql;     // views 2 to 4, once per rater
// How many raters the statements of views 0 and 1 read.
extern const QString AllRatersCountSql;
extern const QString ExpertRatersCountSql;

// Competition ranks of scores listed in descending order (nullopt: no score, rank 0). Equal scores share the rank of
// the first of them and the next different score gets its position: 5, 5, 3 rank 1, 1, 3. The comparison is on the
// unrounded values, so two averages shown alike may rank apart.
QVector<int> competitionRanks(const QVector<std::optional<double>>& descendingScores);

// Ranks every row of a result table on Ball_C into Rang_C, then on Ball_M into Rang_M, each walked in the order of
// its descending index (Index_BallC, Index_BallM); a row without a score (NULL) ranks 0.
void rankTable(MemTable& table);

// Score rows of a group that no pass or manual entry can produce: a score that is not a whole number from 0 to
// 2(n − 1) for the group's n members (NULL or text included), two rows for one rater and member, or a row of a rater
// or member who is not in the group. The views count them as they are; the window and the workbook say so.
struct DamagedRows
{
    int rows = 0;
    QStringList raters; // their names, or "код N" for a rater who is not in the group
};
DamagedRows findDamagedRows(Database& db, qint64 groupId);
// The warning for the window and the workbook; empty when no row is damaged.
QString damageNotice(const DamagedRows& damaged);

// A score rounded half up to two decimals, as shown and as placed on the chart.
double roundTwoDecimals(double score);
// A score as shown: rounded half up, always two decimals, with the locale's decimal separator.
QString scoreText(double score, const QLocale& locale = QLocale());

} // namespace ResultViews

// The tables of one results window and the computation of its views.
class ResultTables
{
public:
    static inline const QString IndexBallC = QStringLiteral("Index_BallC");
    static inline const QString IndexBallM = QStringLiteral("Index_BallM");
    static inline const QString IndexNumb = QStringLiteral("Index_Numb");

    // `resultQuery` is the data module's free query that the views run their statements in.
    ResultTables(Database& db, Dataset& resultQuery, qint64 groupId);

    MemTable& resTable() { return Res_Table; }
    const MemTable& resTable() const { return Res_Table; }
    MemTable& tmpTable() { return Tmp_Table; }

    // Makes Res_Table with one row per member listed by `menQuery` (the main window's member list, walked without
    // moving its selection) and zero scores. The first row is current.
    void FillResTable(Dataset& menQuery);
    // Zero ranks and scores in every row; the current row stays.
    void ClearResults();
    // Sets the statement of a group view (0 to 2) into the result query; `menId` is the rater of view 2.
    void prepareGroupView(int view, qint64 menId);
    // Views 0 to 2: runs the prepared statement, writes the scores of the members it finds and ranks everyone.
    void CalcGroupView();
    // Views 3 and 4: the rank each participant (each participant expert for view 4) gave member `menId`.
    void CalcMemberView(qint64 menId, int view);
    // Computes a view from scratch into Res_Table (ClearResults, then the view), leaving it ordered by
    // NumberInList. For a group view 2 the caller has checked that `menId` is a participant.
    void computeView(int view, qint64 menId);

    // What the last view was made of: how many raters' sheets it read, and which members a rater of a group view
    // (0 to 2) scored; the others show the view's zero without any judgement behind it.
    int raterCount() const { return m_raterCount; }
    bool isScored(qint64 menId) const { return m_scored.contains(menId); }

private:
    void copyScores();

    Database& m_db;
    Dataset& m_resultQuery;
    qint64 m_groupId;
    MemTable Res_Table;
    MemTable Tmp_Table;
    int m_view = -1;
    int m_raterCount = 0;
    QSet<qint64> m_scored;
};
