#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

class Database;

// Writing the score rows of table TEST. A rater's sheet in a group is replaced as a whole, in one transaction: the
// store holds either the old sheet or the new one, never half of each.
namespace ScoreRecords {

// What one rater gave one member of the group.
struct Score
{
    qint32 menId = 0;
    qint32 ballC = 0;
    qint32 ballM = 0;
    bool operator==(const Score& other) const
    {
        return menId == other.menId && ballC == other.ballC && ballM == other.ballM;
    }
};

// One answer of a pass as table PAIRS keeps it: on `criterion` (PairwisePass::Criterion), the pair of members `first`
// and `second` as the pass showed it, and `answer` (PairwisePass::Tag), the standing of `first` relative to `second`.
struct PairAnswer
{
    qint32 criterion = 0;
    qint32 first = 0;
    qint32 second = 0;
    qint32 answer = 0;
    bool operator==(const PairAnswer& other) const
    {
        return criterion == other.criterion && first == other.first && second == other.second && answer == other.answer;
    }
};

// One row of a rater's sheet as the store holds it, unconverted: a damaged value (NULL, text, a number out of range)
// stays what it is.
struct StoredRow
{
    QVariant menId;
    QVariant ballC;
    QVariant ballM;
    bool operator==(const StoredRow& other) const;
    bool operator!=(const StoredRow& other) const { return !(*this == other); }
};
using StoredSheet = QVector<StoredRow>;

// The rows of the rater `testId` in the group, in the store's order.
StoredSheet readSheet(Database& db, qint32 groupId, qint32 testId);

// Why a stored score is not one that a pass or the entry can give (a whole number from 0 to `bound`), in words for
// the user; empty when it is sound.
QString damage(const QVariant& score, int bound);

// Whether the rater `testId` has any row in the group: a pass or an entry would replace them.
bool hasSheet(Database& db, qint32 groupId, qint32 testId);

// Deletes every row of the rater `testId` in the group, in TEST and in PAIRS, and inserts one row per score and one
// per answer: a sheet keeps the answers that gave it, or none (the manual entry). A member that another copy of the
// program removed meanwhile gets no row, nor does a pair that names him (his other rows went with him); when the group
// or the rater has gone, nothing is written and RecordGone is raised.
void replaceSheet(Database& db, qint32 groupId, qint32 testId, const QVector<Score>& scores,
                  const QVector<PairAnswer>& answers = {});
// The same, but only while the rater's rows are still `read`: a window that read them earlier must not write over a
// sheet that a pass or another copy of the program stored since. False, and nothing written, when they changed.
// Without answers, scores that are exactly the rows read write nothing: the pass that made them keeps its answers.
bool replaceSheetIfUnchanged(Database& db, qint32 groupId, qint32 testId, const QVector<Score>& scores,
                             const StoredSheet& read, const QVector<PairAnswer>& answers = {});

} // namespace ScoreRecords
