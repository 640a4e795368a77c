/*
 * Stores a rater's sheet of scores in TEST and the answers behind it in PAIRS. writeSheet does the
 * work: it checks that the group exists, loads the group's member IDs once, and raises RecordGone
 * if the rater is no longer a member. If given an earlier snapshot, it compares the current rows
 * against it. It then deletes and reinserts the rater's rows, skipping any member no longer in the
 * group. replaceSheet and replaceSheetIfUnchanged run it inside a Transaction, and the second one
 * commits only when the snapshot still matched.
 */
#include "assessment/ScoreRecords.h"

#include "people/PeopleRecords.h"
#include "store/Database.h"

#include <QHash>
#include <QSet>

namespace ScoreRecords {

namespace {
// Equal values of equal storage class: 5 and '5' differ, as the store tells them apart.
bool same(const QVariant& a, const QVariant& b)
{
    // Two NULLs match. An integer 5 and the text "5" do not, because their type IDs differ.
    return a.isNull() == b.isNull() && a.typeId() == b.typeId() && a.toString() == b.toString();
}

// The sheet's rows and its answers are replaced inside a transaction the caller holds. A group or rater removed
// meanwhile is RecordGone, before anything else is looked at.
// Whether the stored rows are exactly these scores of the group's members: whole numbers, one row each.
bool holds(const StoredSheet& stored, const QVector<Score>& scores, const QSet<qint64>& members)
{
    QHash<qint64, Score> wanted;
    for (const Score& score : scores)
        if (members.contains(score.menId))
            wanted.insert(score.menId, score);
    // A stored duplicate fails here: rows 3 and 3 against scores for member 3 alone give 2 ≠ 1, so
    // the sheet is rewritten.
    if (stored.size() != wanted.size())
        return false;
    for (const StoredRow& row : stored) {
        // Only LongLong counts as whole: a stored 5.0 or '5' fails, so the sheet is rewritten with
        // integers.
        const auto isWhole = [](const QVariant& v) { return v.typeId() == QMetaType::LongLong; };
        if (!isWhole(row.menId) || !isWhole(row.ballC) || !isWhole(row.ballM))
            return false;
        const auto found = wanted.constFind(row.menId.toLongLong());
        if (found == wanted.constEnd() || found->ballC != row.ballC.toLongLong() ||
            found->ballM != row.ballM.toLongLong())
            return false;
        // Erasing the match makes a repeated ID in the stored rows miss on its second occurrence.
        wanted.erase(found);
    }
    return wanted.isEmpty();
}

void writeSheet(Database& db, qint32 groupId, qint32 testId, const QVector<Score>& scores,
                const QVector<PairAnswer>& answers, const StoredSheet* read = nullptr, bool* unchanged = nullptr)
{
    // GROUP is quoted because it is an SQL keyword.
    PeopleRecords::requireRow(db, QStringLiteral("\"GROUP\""), QStringLiteral("Group_ID"), groupId,
                              PeopleRecords::GroupGone);
    // Read once: a pass has a row per member but a pair answer per two of them.
    QSet<qint64> members;
    Statement select(db, QStringLiteral("select Men_ID from USER where Group_ID = :Group_ID"));
    select.bind(QStringLiteral("Group_ID"), groupId);
    while (select.step())
        members.insert(select.value(0).toLongLong());
    // The rater must still belong to the group, or the write is refused.
    if (!members.contains(testId))
        throw RecordGone(PeopleRecords::MemberGone);
    if (read) {
        *unchanged = readSheet(db, groupId, testId) == *read;
        // A sheet confirmed as it stands is left alone, and with it the answers of the pass that made it.
        if (!*unchanged || (answers.isEmpty() && holds(*read, scores, members)))
            return;
    }

    const Params rater{{QStringLiteral("ID_Group"), groupId}, {QStringLiteral("ID_Test"), testId}};
    // PAIRS rows are cleared along with TEST, so a manual sheet written without answers drops the
    // answers of any earlier pass.
    db.exec(QStringLiteral("delete from TEST where ID_Group = :ID_Group and ID_Test = :ID_Test"), rater);
    db.exec(QStringLiteral("delete from PAIRS where ID_Group = :ID_Group and ID_Test = :ID_Test"), rater);
    Statement insert(db, QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M)"
                                        " values (:ID_Group, :ID_Test, :ID_Men, :Ball_C, :Ball_M)"));
    for (const Score& score : scores) {
        // Scores of members removed meanwhile are skipped rather than inserted.
        if (!members.contains(score.menId))
            continue;
        // The statement is reset before each row's values are rebound.
        insert.reset();
        insert.bindAll({{QStringLiteral("ID_Group"), groupId},
                        {QStringLiteral("ID_Test"), testId},
                        {QStringLiteral("ID_Men"), score.menId},
                        {QStringLiteral("Ball_C"), score.ballC},
                        {QStringLiteral("Ball_M"), score.ballM}});
        insert.step();
    }
    Statement insertPair(db, QStringLiteral("insert into PAIRS (ID_Group, ID_Test, Criterion, ID_First, ID_Second,"
                                            " Answer) values (?, ?, ?, ?, ?, ?)"));
    // The group and the rater are bound once outside the loop; only positions 3–6 change per pair.
    insertPair.bindAt(1, groupId);
    insertPair.bindAt(2, testId);
    for (const PairAnswer& pair : answers) {
        // A pair is dropped if either member has left the group.
        if (!members.contains(pair.first) || !members.contains(pair.second))
            continue;
        insertPair.reset();
        insertPair.bindAt(3, pair.criterion);
        insertPair.bindAt(4, pair.first);
        insertPair.bindAt(5, pair.second);
        insertPair.bindAt(6, pair.answer);
        insertPair.step();
    }
}
} // namespace

bool StoredRow::operator==(const StoredRow& other) const
{
    return same(menId, other.menId) && same(ballC, other.ballC) && same(ballM, other.ballM);
}

StoredSheet readSheet(Database& db, qint32 groupId, qint32 testId)
{
    // rowid breaks ties between duplicate member rows, so two reads of unchanged rows come back in
    // the same order and compare equal element by element.
    Statement st(db, QStringLiteral("select ID_Men, Ball_C, Ball_M from TEST where ID_Group = :ID_Group and"
                                    " ID_Test = :ID_Test order by ID_Men, rowid"));
    st.bind(QStringLiteral("ID_Group"), groupId);
    st.bind(QStringLiteral("ID_Test"), testId);
    StoredSheet rows;
    while (st.step())
        rows.append({st.value(0), st.value(1), st.value(2)});
    return rows;
}

QString damage(const QVariant& score, int bound)
{
    if (score.isNull())
        return QStringLiteral("оценка не записана");
    const QMetaType::Type type = QMetaType::Type(score.typeId());
    // Int is accepted alongside LongLong. Text, real numbers and other types are reported with
    // their text. With bound 10, the value 11 is reported as out of the range 0 to 10.
    if (type != QMetaType::LongLong && type != QMetaType::Int)
        return QStringLiteral("вместо целого числа записано «%1»").arg(score.toString());
    const qint64 value = score.toLongLong();
    if (value < 0 || value > bound)
        return QStringLiteral("число %1 вне пределов от 0 до %2").arg(value).arg(bound);
    return {};
}

bool hasSheet(Database& db, qint32 groupId, qint32 testId)
{
    return db.scalar(
                 QStringLiteral("select exists (select 1 from TEST where ID_Group = :ID_Group and ID_Test = :ID_Test)"),
                 {{QStringLiteral("ID_Group"), groupId}, {QStringLiteral("ID_Test"), testId}})
               .toLongLong() != 0;
}

void replaceSheet(Database& db, qint32 groupId, qint32 testId, const QVector<Score>& scores,
                  const QVector<PairAnswer>& answers)
{
    // Commit runs only after writeSheet returns; an exception from it skips the commit.
    Transaction transaction(db);
    writeSheet(db, groupId, testId, scores, answers);
    transaction.commit();
}

bool replaceSheetIfUnchanged(Database& db, qint32 groupId, qint32 testId, const QVector<Score>& scores,
                             const StoredSheet& read, const QVector<PairAnswer>& answers)
{
    // Read again under the write lock: nothing can change the rows between this comparison and the write.
    Transaction transaction(db);
    bool unchanged = false;
    writeSheet(db, groupId, testId, scores, answers, &read, &unchanged);
    // When the rows changed, writeSheet wrote nothing, and the transaction is left uncommitted.
    if (unchanged)
        transaction.commit();
    return unchanged;
}

} // namespace ScoreRecords
