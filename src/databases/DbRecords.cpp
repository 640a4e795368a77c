/*
 * Writes the DB table and, on removal, the rows that hang from it. Each operation runs in its own
 * transaction, which is committed only at the end. A write that should touch exactly one row but
 * touches none throws RecordGone with DatabaseGone before the commit, so nothing of that operation
 * is kept.
 */
#include "databases/DbRecords.h"

#include "store/Database.h"

namespace DbRecords {

const QString DatabaseGone = QStringLiteral(
    "База данных была удалена в другой копии программы. Изменения не сохранены, список будет обновлен.");

namespace {
// A write meant for one row that changed none: another copy of the program has removed it.
void requireOneRow(int changed)
{
    if (changed != 1)
        throw RecordGone(DatabaseGone);
}
} // namespace

qint32 create(Database& db, const QString& name, const QByteArray& storedPassword)
{
    Transaction transaction(db);
    // GROUP is quoted because it is an SQL keyword. The group table's reference column is passed
    // to newKey along with DB's own key column.
    const qint64 key = db.newKey(QStringLiteral("DB"), QStringLiteral("DB_ID"), {QStringLiteral("\"GROUP\".DB_ID")});
    db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name, Password) values (:DB_ID, :DB_Name, :Password)"),
            {{QStringLiteral("DB_ID"), key},
             {QStringLiteral("DB_Name"), name},
             {QStringLiteral("Password"), storedPassword}});
    transaction.commit();
    return qint32(key);
}

void update(Database& db, qint32 dbId, const QString& name, const QByteArray& storedPassword)
{
    Transaction transaction(db);
    requireOneRow(db.exec(QStringLiteral("update DB set DB_Name = :DB_Name, Password = :Password where DB_ID = :DB_ID"),
                          {{QStringLiteral("DB_ID"), dbId},
                           {QStringLiteral("DB_Name"), name},
                           {QStringLiteral("Password"), storedPassword}}));
    transaction.commit();
}

void remove(Database& db, qint32 dbId)
{
    const Params key{{QStringLiteral("DB_ID"), dbId}};
    Transaction transaction(db);
    // The DB row goes first, so a row already removed elsewhere throws before any child row is
    // touched.
    requireOneRow(db.exec(QStringLiteral("delete from DB where DB_ID = :DB_ID"), key));
    db.exec(QStringLiteral("delete from TEST where ID_Group in (select Group_ID from \"GROUP\" where DB_ID = :DB_ID)"),
            key);
    db.exec(QStringLiteral("delete from PAIRS where ID_Group in (select Group_ID from \"GROUP\" where DB_ID = :DB_ID)"),
            key);
    db.exec(QStringLiteral("delete from USER where Group_ID in (select Group_ID from \"GROUP\" where DB_ID = :DB_ID)"),
            key);
    // Groups are deleted last because the three statements above find their rows through the group
    // table.
    db.exec(QStringLiteral("delete from \"GROUP\" where DB_ID = :DB_ID"), key);
    transaction.commit();
}

} // namespace DbRecords
