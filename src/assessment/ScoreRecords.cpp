#include "assessment/ScoreRecords.h"

#include "people/PeopleRecords.h"
#include "store/Database.h"

namespace ScoreRecords {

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
    transaction.commit();
}

} // namespace ScoreRecords
