#pragma once

#include "results/Consistency.h"
#include "results/ResultViews.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

class Database;

// The consistency of a group's raters, from what the store keeps of their passes: each rater's circular triads on
// both criteria, from his answers pair by pair (or, for a sheet typed in by hand, from its scores), and how far the
// raters agree (Kendall's W over their sheets, all raters and the experts).
struct RaterConsistency
{
    qint64 menId = 0;
    qint64 number = 0;
    QString fio;
    bool isExpert = false;
    // A sheet without answers (typed in by hand): d and ζ come from its scores, a_i = score / 2, as if it had no
    // "Одинаковы"; no chance probability is given.
    bool fromScores = false;
    // By criterion (0 abilities, 1 moral qualities); none when the answers or scores do not make a complete
    // comparison of one set of members.
    std::optional<Consistency::Triads> triads[2];

    // Answers that cannot be told from random on either criterion: p ≥ 0.05 with six members or more.
    bool likeRandom() const;
};

struct Agreement
{
    int raters = 0;   // the sheets that took part: complete over the group's present members
    int excluded = 0; // sheets that lack a present member's score
    int members = 0;
    // By criterion; none with fewer than two raters or two members.
    std::optional<Consistency::Concordance> w[2];
};

struct GroupConsistency
{
    QVector<RaterConsistency> raters; // everyone of `members` with a sheet, in the order of their numbers
    Agreement all;
    Agreement experts;
};

namespace ResultViews {

// Reads the group's answers and sheets once each.
GroupConsistency computeConsistency(Database& db, qint64 groupId, const QVector<Member>& members);

// The texts of the consistency page and sheet, one road for both.
namespace ConsistencyText {

inline const QString LikeRandom = QStringLiteral("ответы похожи на случайные");
inline const QString FromScores = QStringLiteral("по баллам");

// The columns of a rater's row: №, Ф.И.О., then d, ζ, p for abilities and for moral qualities, then the mark.
enum Column
{
    Number,
    Name,
    DC,
    ZetaC,
    PC,
    DM,
    ZetaM,
    PM,
    Mark,
    ColumnCount
};
// The two-level titles, "Способности|d" and so on.
QStringList columnTitles();
QStringList raterRow(const RaterConsistency& rater, const QLocale& locale = QLocale());
QString mark(const RaterConsistency& rater);
// The group's agreement in short lines: for each set of raters (all, experts) a line naming it, then one line per
// criterion with W, χ², its degrees of freedom and p, and what it means.
QStringList agreementLines(const GroupConsistency& group, const QLocale& locale = QLocale());
// "высокая", "умеренная" or "низкая".
QString level(double w);

} // namespace ConsistencyText

} // namespace ResultViews
