#pragma once

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>
#include <stdexcept>

class Database;

// Writing the rows of tables GROUP and USER, and removing groups and members with their score rows. Each call is
// one transaction: it is stored completely or not at all. Another copy of the program may work on the same folder:
// a write whose parent row or whose own row has gone meanwhile writes nothing and raises RecordGone.
namespace PeopleRecords {

// A member number that another member of the group has; raised by the member writes, which check it inside their
// transaction, so that two copies cannot store the same number.
class NumberTaken : public std::runtime_error
{
public:
    explicit NumberTaken(qint32 number);
    qint32 number() const { return m_number; }
    QString message() const;

private:
    qint32 m_number;
};

extern const QString DatabaseGone;
extern const QString GroupGone;
extern const QString MemberGone;

// The member numbers the member dialog allows.
constexpr qint32 FirstNumber = 1;
constexpr qint32 LastNumber = 150;

// A group without a date (an invalid `date`) stores NULL in Date_Test. Returns the new Group_ID.
qint32 addGroup(Database& db, qint32 dbId, const QString& name, const QDate& date, const QString& comments);
// Group_ID and DB_ID of the row stay as they are.
void updateGroup(Database& db, qint32 groupId, const QString& name, const QDate& date, const QString& comments);

struct Member
{
    qint32 numberInList = 0;
    QString fio;
    bool isMember = true;
    bool isExpert = false;
    QString comments;
};

// IsMemberN and IsExpertN are written from the flags, so that the footer sums of the member lists stay right.
// Both raise NumberTaken when another member of the group has the number.
qint32 addMember(Database& db, qint32 groupId, const Member& member);
// Members added to the group all at once, or none of them: a list read from a file. Raises NumberTaken for the first
// number another member of the group has (or that the list holds twice). Returns their Men_IDs in the list's order.
QVector<qint32> addMembers(Database& db, qint32 groupId, const QVector<Member>& members);
// Men_ID and Group_ID of the row stay as they are.
void updateMember(Database& db, qint32 groupId, qint32 menId, const Member& member);

// The group's members in the order of their numbers.
QVector<Member> groupMembers(Database& db, qint32 groupId);

// A new group of the logical database with the members of group `fromGroupId` (numbers, flags, comments) and no
// scores, for assessing the same people again. Returns the new Group_ID.
qint32 copyGroup(Database& db, qint32 dbId, qint32 fromGroupId, const QString& name, const QDate& date,
                 const QString& comments);

// The group, its members and every score row of the group.
void removeGroup(Database& db, qint32 groupId);
// The member and every score row of the group in which the member is the rater or the rated one.
void removeMember(Database& db, qint32 groupId, qint32 menId);

// Inside a write's transaction: the row the write relies on must still be there, else RecordGone(gone) is raised.
void requireRow(Database& db, const QString& table, const QString& keyField, qint64 key, const QString& gone);

// Whether a member of the group other than `exceptMenId` has `number` (pass -1 for a member not stored yet).
bool numberTaken(Database& db, qint32 groupId, qint32 number, qint32 exceptMenId);
// The smallest number from FirstNumber to LastNumber that no member of the group has; none when all are taken.
std::optional<qint32> smallestFreeNumber(Database& db, qint32 groupId);

} // namespace PeopleRecords
