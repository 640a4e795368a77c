/*
 * Stores groups and members in the GROUP and USER tables and removes them together with their TEST
 * and PAIRS rows; each public write runs in its own Transaction. A write confirms its parent row
 * with requireRow, or infers from an update or delete count of zero that its own row has gone. In
 * either case it raises RecordGone with one of the three messages, and the exception leaves before
 * commit(). Member numbers are checked with numberTaken inside the same transaction. The insert
 * helpers expect a transaction from their caller, so copyGroup can write a group and its members
 * in one.
 */
#include "people/PeopleRecords.h"

#include "store/Database.h"

#include <QSet>

namespace PeopleRecords {

const QString DatabaseGone =
    QStringLiteral("База данных была удалена в другой копии программы. Изменения не сохранены.");
const QString GroupGone =
    QStringLiteral("Группа была удалена в другой копии программы. Изменения не сохранены, списки будут обновлены.");
const QString MemberGone = QStringLiteral(
    "Член группы был удален в другой копии программы. Изменения не сохранены, списки будут обновлены.");

// The message carries the number; message() turns the UTF-8 text of what() back into a QString.
NumberTaken::NumberTaken(qint32 number)
    : std::runtime_error(QStringLiteral("Номер %1 уже есть у другого члена группы!").arg(number).toStdString()),
      m_number(number)
{
}

QString NumberTaken::message() const
{
    return QString::fromUtf8(what());
}

namespace {

// Dates are kept as ISO text, which sorts by date; no date is NULL.
QVariant storedDate(const QDate& date)
{
    // An invalid date, such as a default QDate, becomes a null QVariant.
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
}

Params groupFields(const QString& name, const QDate& date, const QString& comments)
{
    return {{QStringLiteral("Group_Name"), name},
            {QStringLiteral("Date_Test"), storedDate(date)},
            {QStringLiteral("Comments"), comments}};
}

Params memberFields(const Member& member)
{
    // IsMemberN and IsExpertN repeat the flags as 1 or 0.
    return {
        {QStringLiteral("NumberInList"), member.numberInList}, {QStringLiteral("FIO"), member.fio},
        {QStringLiteral("IsMember"), member.isMember},         {QStringLiteral("IsExpert"), member.isExpert},
        {QStringLiteral("Comments"), member.comments},         {QStringLiteral("IsMemberN"), member.isMember ? 1 : 0},
        {QStringLiteral("IsExpertN"), member.isExpert ? 1 : 0}};
}

// A write meant for one row that changed none: the row has gone.
void requireOneRow(int changed, const QString& gone)
{
    // Zero changed rows means another copy removed the row; any count other than one is raised the
    // same way.
    if (changed != 1)
        throw RecordGone(gone);
}

} // namespace

void requireRow(Database& db, const QString& table, const QString& keyField, qint64 key, const QString& gone)
{
    // The table and key field are spliced into the SQL text, so they must be fixed identifiers;
    // only the key is bound.
    const bool present = db.scalar(QStringLiteral("select count(*) from %1 where %2 = :key").arg(table, keyField),
                                   {{QStringLiteral("key"), key}})
                             .toLongLong() > 0;
    if (!present)
        throw RecordGone(gone);
}

namespace {
// Inside a write's transaction.
qint32 insertGroup(Database& db, qint32 dbId, const QString& name, const QDate& date, const QString& comments)
{
    requireRow(db, QStringLiteral("DB"), QStringLiteral("DB_ID"), dbId, DatabaseGone);
    const qint64 key = db.newKey(QStringLiteral("\"GROUP\""), QStringLiteral("Group_ID"),
                                 {QStringLiteral("USER.Group_ID"), QStringLiteral("TEST.ID_Group")});
    // Key and DB_ID are appended to the shared field list, so groupFields serves both the insert
    // and the update.
    Params params = groupFields(name, date, comments);
    params.append({QStringLiteral("Group_ID"), key});
    params.append({QStringLiteral("DB_ID"), dbId});
    db.exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name, Date_Test, Comments)"
                           " values (:Group_ID, :DB_ID, :Group_Name, :Date_Test, :Comments)"),
            params);
    return qint32(key);
}
} // namespace

qint32 addGroup(Database& db, qint32 dbId, const QString& name, const QDate& date, const QString& comments)
{
    Transaction transaction(db);
    const qint32 key = insertGroup(db, dbId, name, date, comments);
    transaction.commit();
    return key;
}

void updateGroup(Database& db, qint32 groupId, const QString& name, const QDate& date, const QString& comments)
{
    Params params = groupFields(name, date, comments);
    params.append({QStringLiteral("Group_ID"), groupId});
    Transaction transaction(db);
    // No separate check that the group exists: an update that matches no row reports the group
    // gone.
    requireOneRow(db.exec(QStringLiteral("update \"GROUP\" set Group_Name = :Group_Name, Date_Test = :Date_Test,"
                                         " Comments = :Comments where Group_ID = :Group_ID"),
                          params),
                  GroupGone);
    transaction.commit();
}

namespace {
void requireFreeNumber(Database& db, qint32 groupId, qint32 number, qint32 exceptMenId)
{
    if (numberTaken(db, groupId, number, exceptMenId))
        throw NumberTaken(number);
}

// Inside a write's transaction, after the group was checked: one key above all for the first, the next ones above it.
// A copied group keeps its numbers as they are, even those that older data holds twice.
QVector<qint32> insertMembers(Database& db, qint32 groupId, const QVector<Member>& members, bool checkNumbers = true)
{
    QSet<qint32> numbers;
    // Each number must be free in the group and appear only once in the list. A list with 5 twice
    // raises NumberTaken(5) at the second one, before any row is inserted.
    for (const Member& member : members) {
        // With checkNumbers false the loop ends at once, and no number is checked.
        if (!checkNumbers)
            break;
        requireFreeNumber(db, groupId, member.numberInList, -1);
        if (numbers.contains(member.numberInList))
            throw NumberTaken(member.numberInList);
        numbers.insert(member.numberInList);
    }
    // One key is drawn for the whole list, and the members take consecutive keys: key, key+1 and
    // so on.
    qint64 key = db.newKey(QStringLiteral("USER"), QStringLiteral("Men_ID"),
                           {QStringLiteral("TEST.ID_Test"), QStringLiteral("TEST.ID_Men")});
    Statement insert(db, QStringLiteral("insert into USER (Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert,"
                                        " Comments, IsMemberN, IsExpertN) values (:Men_ID, :Group_ID, :NumberInList,"
                                        " :FIO, :IsMember, :IsExpert, :Comments, :IsMemberN, :IsExpertN)"));
    QVector<qint32> keys;
    for (const Member& member : members) {
        Params params = memberFields(member);
        params.append({QStringLiteral("Men_ID"), key});
        params.append({QStringLiteral("Group_ID"), groupId});
        // The one prepared statement is reset and bound again for each member.
        insert.reset();
        insert.bindAll(params);
        insert.step();
        keys.append(qint32(key++));
    }
    return keys;
}
} // namespace

qint32 addMember(Database& db, qint32 groupId, const Member& member)
{
    // A single member goes through the list path, so the same checks apply to it.
    return addMembers(db, groupId, {member}).constFirst();
}

QVector<qint32> addMembers(Database& db, qint32 groupId, const QVector<Member>& members)
{
    Transaction transaction(db);
    // The group is confirmed first, so no member is written into a group removed elsewhere.
    requireRow(db, QStringLiteral("\"GROUP\""), QStringLiteral("Group_ID"), groupId, GroupGone);
    const QVector<qint32> keys = insertMembers(db, groupId, members);
    transaction.commit();
    return keys;
}

QVector<Member> groupMembers(Database& db, qint32 groupId)
{
    Statement select(db, QStringLiteral("select NumberInList, FIO, IsMember, IsExpert, Comments from USER"
                                        " where Group_ID = :Group_ID order by NumberInList, Men_ID"));
    select.bind(QStringLiteral("Group_ID"), groupId);
    QVector<Member> members;
    while (select.step()) {
        // Flags are read as integers, and any nonzero value is true.
        members.append({qint32(select.value(0).toLongLong()), select.value(1).toString(),
                        select.value(2).toLongLong() != 0, select.value(3).toLongLong() != 0,
                        select.value(4).toString()});
    }
    return members;
}

qint32 copyGroup(Database& db, qint32 dbId, qint32 fromGroupId, const QString& name, const QDate& date,
                 const QString& comments)
{
    Transaction transaction(db);
    // The source group is read inside the same transaction, so the copy matches one state of it.
    requireRow(db, QStringLiteral("\"GROUP\""), QStringLiteral("Group_ID"), fromGroupId, GroupGone);
    const QVector<Member> members = groupMembers(db, fromGroupId);
    const qint32 key = insertGroup(db, dbId, name, date, comments);
    // Numbers are copied unchecked: the new group is empty, and numbers the source holds twice are
    // kept.
    insertMembers(db, key, members, false);
    transaction.commit();
    return key;
}

void updateMember(Database& db, qint32 groupId, qint32 menId, const Member& member)
{
    Params params = memberFields(member);
    params.append({QStringLiteral("Men_ID"), menId});
    Transaction transaction(db);
    // The member's own row is excluded, so keeping the current number passes.
    requireFreeNumber(db, groupId, member.numberInList, menId);
    requireOneRow(db.exec(QStringLiteral("update USER set NumberInList = :NumberInList, FIO = :FIO,"
                                         " IsMember = :IsMember, IsExpert = :IsExpert, Comments = :Comments,"
                                         " IsMemberN = :IsMemberN, IsExpertN = :IsExpertN where Men_ID = :Men_ID"),
                          params),
                  MemberGone);
    transaction.commit();
}

void removeGroup(Database& db, qint32 groupId)
{
    const Params key{{QStringLiteral("Group_ID"), groupId}};
    Transaction transaction(db);
    // Only the group row's delete is checked; the score and member deletes may match nothing.
    requireOneRow(db.exec(QStringLiteral("delete from \"GROUP\" where Group_ID = :Group_ID"), key), GroupGone);
    db.exec(QStringLiteral("delete from TEST where ID_Group = :Group_ID"), key);
    db.exec(QStringLiteral("delete from PAIRS where ID_Group = :Group_ID"), key);
    db.exec(QStringLiteral("delete from USER where Group_ID = :Group_ID"), key);
    transaction.commit();
}

void removeMember(Database& db, qint32 groupId, qint32 menId)
{
    Transaction transaction(db);
    requireOneRow(db.exec(QStringLiteral("delete from USER where Men_ID = :Men_ID"), {{QStringLiteral("Men_ID"), menId}}),
                  MemberGone);
    const Params key{{QStringLiteral("Group_ID"), groupId}, {QStringLiteral("Men_ID"), menId}};
    // TEST rows of this group in which the member is on either side.
    db.exec(QStringLiteral("delete from TEST where ID_Group = :Group_ID and (ID_Test = :Men_ID or ID_Men = :Men_ID)"),
            key);
    // His own answers and every pair he was in: the others' sheets lose his row, their answers his pairs.
    db.exec(QStringLiteral("delete from PAIRS where ID_Group = :Group_ID and"
                           " (ID_Test = :Men_ID or ID_First = :Men_ID or ID_Second = :Men_ID)"),
            key);
    transaction.commit();
}

bool numberTaken(Database& db, qint32 groupId, qint32 number, qint32 exceptMenId)
{
    return db.scalar(QStringLiteral("select count(*) from USER where Group_ID = :Group_ID"
                                    " and NumberInList = :Number and Men_ID <> :Except"),
                     {{QStringLiteral("Group_ID"), groupId},
                      {QStringLiteral("Number"), number},
                      {QStringLiteral("Except"), exceptMenId}})
               .toLongLong() > 0;
}

std::optional<qint32> smallestFreeNumber(Database& db, qint32 groupId)
{
    // Numbers outside FirstNumber..LastNumber in the table are collected too, but the scan never
    // reaches them.
    QSet<qint64> taken;
    Statement statement(db, QStringLiteral("select NumberInList from USER where Group_ID = :Group_ID"));
    statement.bind(QStringLiteral("Group_ID"), groupId);
    while (statement.step())
        taken.insert(statement.value(0).toLongLong());
    // A linear scan: with 1, 2 and 4 taken, 3 is returned.
    for (qint32 number = FirstNumber; number <= LastNumber; ++number) {
        if (!taken.contains(number))
            return number;
    }
    return std::nullopt;
}

} // namespace PeopleRecords
