#pragma once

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

// Whether the rater `testId` has any row in the group: a pass or an entry would replace them.
bool hasSheet(Database& db, qint32 groupId, qint32 testId);

// Deletes every row of the rater `testId` in the group and inserts one row per score. A member that another copy of
// the program removed meanwhile gets no row (its other rows went with it); when the group or the rater has gone,
// nothing is written and RecordGone is raised.
void replaceSheet(Database& db, qint32 groupId, qint32 testId, const QVector<Score>& scores);

} // namespace ScoreRecords
