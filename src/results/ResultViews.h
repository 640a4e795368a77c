#pragma once

#include "store/MemTable.h"

#include <QHash>

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

struct GroupConsistency;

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
// The same ranks for scores in any order, by position: 1 + the number of strictly higher scores; no score ranks 0.
QVector<int> ranksOf(const QVector<std::optional<double>>& scores);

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

namespace ResultViews {

// A member of the group as the results list him.
struct Member
{
    qint64 menId = 0;
    qint64 number = 0; // NumberInList
    QString fio;
    bool isMember = false;
    bool isExpert = false;
    qint64 isMemberN = 0;
    qint64 isExpertN = 0;
};
// The members of a member list (the main window's Men_Query, walked without moving its selection), in its order.
QVector<Member> listedMembers(Dataset& menQuery);

// What a view gives one member. A member that no rater of a group view scored keeps the zero score, shown "0", and
// ranks with it; the member views leave the scores at zero and give ranks only.
struct MemberResult
{
    int rangC = 0;
    int rangM = 0;
    double ballC = 0;
    double ballM = 0;
    QString ballCText = QStringLiteral("0");
    QString ballMText = QStringLiteral("0");
    bool scored = false; // a rater of a group view scored him
};

// One view of a group, complete: every member's ranks and scores, the raters it read, the rank matrix and the
// consistency of the group's raters. The results window shows it, the export writes it.
class ViewResult
{
public:
    int view = -1;
    qint64 menId = 0; // the selected member of views 2 to 4
    QString title;    // the view's title line, with the selected member's name where the view has one
    QVector<Member> members;    // in the order of their numbers; members with one number in the list's order
    QVector<MemberResult> rows; // by member
    int raterCount = 0;         // how many raters' sheets the view read
    std::shared_ptr<const GroupConsistency> consistency;

    int size() const { return int(members.size()); }
    int rowOf(qint64 menId) const { return m_rowOf.value(menId, -1); }

    // The rank matrix is (n + 1) × (n + 1): column 0 and row 0 hold the ranks n … 1, the best on both criteria sits
    // at the bottom right. The cell of a pair of ranks; false when they fall outside the matrix (a rater's ranks can
    // reach past it when he also rated people who have since left the group).
    static bool cellOf(qint64 rangC, qint64 rangM, int n, int& col, int& row);
    // The members standing on a cell, as rows, in the order of their numbers.
    QVector<int> standing(int col, int row) const { return m_cells.value(cellKey(col, row)); }
    // A cell as shown: the rank titles in the fixed row and column, the numbers of the members standing on it.
    QString cellText(int col, int row) const;
    // "number — name" of each member on the cell.
    QStringList cellNames(int col, int row) const;

    // Done by computeView once the rows are set.
    void index();

private:
    int cellKey(int col, int row) const { return col * (size() + 1) + row; }

    QHash<qint64, int> m_rowOf;
    QHash<int, QVector<int>> m_cells;
};

// Computes a view of the group for its `members` (listedMembers); `menId` is the selected member of views 2 to 4.
// For view 2 the caller has checked that he is a participant.
ViewResult computeView(Database& db, qint64 groupId, const QVector<Member>& members, int view, qint64 menId);

} // namespace ResultViews

// The table a results window shows a view's rows in: one row per member, ordered by number unless the user sorts it.
class ResultTables
{
public:
    static inline const QString IndexBallC = QStringLiteral("Index_BallC");
    static inline const QString IndexBallM = QStringLiteral("Index_BallM");
    static inline const QString IndexNumb = QStringLiteral("Index_Numb");

    explicit ResultTables(Database& db);

    MemTable& resTable() { return Res_Table; }
    const MemTable& resTable() const { return Res_Table; }

    // Makes Res_Table with one row per member and zero scores, ordered by number; the list's first member is
    // current.
    void FillResTable(const QVector<ResultViews::Member>& members);
    // Writes a view's ranks and scores into the rows of its members; the current row stays.
    void show(const ResultViews::ViewResult& result);

private:
    Database& m_db;
    MemTable Res_Table;
};
