#include "assessment/ScoreRecords.h"

#include "people/PeopleRecords.h"
#include "store/Database.h"

namespace ScoreRecords {

namespace {
// Equal values of equal storage class: 5 and '5' differ, as the store tells them apart.
bool same(const QVariant& a, const QVariant& b)
{
    return a.isNull() == b.isNull() && a.typeId() == b.typeId() && a.toString() == b.toString();
}

// The sheet's rows are replaced inside a transaction the caller holds. A group or rater removed meanwhile is
// RecordGone, before anything else is looked at.
void writeSheet(Database& db, qint32 groupId, qint32 testId, const QVector<Score>& scores,
                const StoredSheet* read = nullptr, bool* unchanged = nullptr)
{
    PeopleRecords::requireRow(db, QStringLiteral("\"GROUP\""), QStringLiteral("Group_ID"), groupId,
                              PeopleRecords::GroupGone);
    Statement member(db, QStringLiteral("select count(*) from USER where Men_ID = :Men_ID and Group_ID = :Group_ID"));
    const auto inGroup = [&](qint32 menId) {
        member.reset();
        member.bind(QStringLiteral("Men_ID"), menId);
        member.bind(QStringLiteral("Group_ID"), groupId);
        return member.step() && member.value(0).toInt() > 0;
    };
    if (!inGroup(testId))
        throw RecordGone(PeopleRecords::MemberGone);
    if (read) {
        *unchanged = readSheet(db, groupId, testId) == *read;
        if (!*unchanged)
            return;
    }

    db.exec(QStringLiteral("delete from TEST where ID_Group = :ID_Group and ID_Test = :ID_Test"),
            {{QStringLiteral("ID_Group"), groupId}, {QStringLiteral("ID_Test"), testId}});
    Statement insert(db, QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M)"
                                        " values (:ID_Group, :ID_Test, :ID_Men, :Ball_C, :Ball_M)"));
    for (const Score& score : scores) {
        if (!inGroup(score.menId))
            continue;
        insert.reset();
        insert.bindAll({{QStringLiteral("ID_Group"), groupId},
                        {QStringLiteral("ID_Test"), testId},
                        {QStringLiteral("ID_Men"), score.menId},
                        {QStringLiteral("Ball_C"), score.ballC},
                        {QStringLiteral("Ball_M"), score.ballM}});
        insert.step();
    }
}
} // namespace

bool StoredRow::operator==(const StoredRow& other) const
{
    return same(menId, other.menId) && same(ballC, other.ballC) && same(ballM, other.ballM);
}

StoredSheet readSheet(Database& db, qint32 groupId, qint32 testId)
{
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

void replaceSheet(Database& db, qint32 groupId, qint32 testId, const QVector<Score>& scores)
{
    Transaction transaction(db);
    writeSheet(db, groupId, testId, scores);
    transaction.commit();
}

bool replaceSheetIfUnchanged(Database& db, qint32 groupId, qint32 testId, const QVector<Score>& scores,
                             const StoredSheet& read)
{
    // Read again under the write lock: nothing can change the rows between this comparison and the write.
    Transaction transaction(db);
    bool unchanged = false;
    writeSheet(db, groupId, testId, scores, &read, &unchanged);
    if (unchanged)
        transaction.commit();
    return unchanged;
}

} // namespace ScoreRecords
