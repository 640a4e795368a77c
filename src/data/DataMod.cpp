/*
 * Holds the program's single database connection and its named datasets, and opens or closes that
 * connection on the DB folder of the given places. The constructor gives each dataset its
 * statement, key field and zeroed parameters. DataModuleCreate connects to the folder;
 * DataModuleDestroy closes every dataset and then disconnects, and the destructor calls it too.
 * openGroupQuery and openMenQuery re-run the group and member lists in a chosen order. The member
 * list is filtered by the group row Group_Query currently stands on, so the groups must be open
 * first. ratedCount summarises an open member list.
 */
#include "data/DataMod.h"

#include "store/SuperJournals.h"

#include <QDir>

// Null until a module is assigned to it. Code elsewhere, such as the assessment window, reads its
// datasets through this pointer.
TMain_DataModule* Main_DataModule = nullptr;

// Each base statement ends with its where clause and a newline, so orderSuffix can append its
// order clause directly.
const QString TMain_DataModule::GroupQueryBase =
    QStringLiteral("select Group_ID, DB_ID, Group_Name, Date_Test, Comments\n"
                   "from \"GROUP\"\n"
                   "where DB_ID = :DB_ID\n");

const QString TMain_DataModule::MenQueryBase =
    QStringLiteral("select Men_ID, NumberInList , FIO, IsMember, IsExpert, Comments, IsMemberN, IsExpertN,\n"
                   "exists (select 1 from TEST where TEST.ID_Group = USER.Group_ID and TEST.ID_Test = USER.Men_ID)"
                   " as IsRated\n"
                   "from USER\n"
                   "where Group_ID = :Group_ID\n");

// A bare folder becomes the portable layout, so the database is that folder's DB subfolder.
TMain_DataModule::TMain_DataModule(const QString& programDir, QObject* parent)
    : TMain_DataModule(DataLocation::portable(programDir), parent)
{
}

TMain_DataModule::TMain_DataModule(const DataLocation::Places& places, QObject* parent)
    : QObject(parent), DB_Table(Main_Database, QStringLiteral("DB_Table")),
      Men_Query(Main_Database, QStringLiteral("Men_Query")), Temp_Table(Main_Database, QStringLiteral("Temp_Table")),
      Update_Query(Main_Database, QStringLiteral("Update_Query")),
      ListTest_Query(Main_Database, QStringLiteral("ListTest_Query")),
      Group_Query(Main_Database, QStringLiteral("Group_Query")),
      TempGroup_Table(Main_Database, QStringLiteral("TempGroup_Table")),
      ListTest_Table(Main_Database, QStringLiteral("ListTest_Table")),
      Result_Query(Main_Database, QStringLiteral("Result_Query")),
      Check_Query(Main_Database, QStringLiteral("Check_Query")), m_places(places)
{
    DB_Table.setSql(QStringLiteral("select DB_ID, DB_Name, Password from DB order by DB_ID"));
    // A remembered row of the shared lists is found again by its key, also after the list was read anew.
    DB_Table.setKeyField(QStringLiteral("DB_ID"));
    Men_Query.setKeyField(QStringLiteral("Men_ID"));
    Group_Query.setKeyField(QStringLiteral("Group_ID"));
    Men_Query.setSql(MenQueryBase);
    // Parameters start at 0, so opening a list before the re-open calls selects by id 0.
    Men_Query.setParam(QStringLiteral("Group_ID"), 0);
    Temp_Table.setSql(QStringLiteral("select * from USER order by Men_ID"));
    ListTest_Query.setSql(QStringLiteral("select ID_Test , ID_Men , Ball_C , Ball_M\n"
                                         "from test\n"
                                         "where ID_Test = :ID_Test\n"));
    ListTest_Query.setParam(QStringLiteral("ID_Test"), 0);
    Group_Query.setSql(GroupQueryBase);
    Group_Query.setParam(QStringLiteral("DB_ID"), 0);
    TempGroup_Table.setSql(QStringLiteral("select * from \"GROUP\" order by Group_ID"));
    ListTest_Table.setSql(QStringLiteral("select * from TEST"));
    Check_Query.setSql(QStringLiteral("select *\n"
                                      "from TEST\n"
                                      "where ID_Group = :ID_Group and ID_Test = :ID_Test\n"));
    Check_Query.setParam(QStringLiteral("ID_Group"), 0);
    Check_Query.setParam(QStringLiteral("ID_Test"), 0);
}

TMain_DataModule::~TMain_DataModule()
{
    DataModuleDestroy();
}

QString TMain_DataModule::databaseFolder() const
{
    // The trailing slash is part of the folder as the session and the connection receive it.
    return m_places.databaseFolder() + QLatin1Char('/');
}

bool TMain_DataModule::DataModuleCreate()
{
    const QString folder = databaseFolder();
    // A missing folder returns false and leaves any current connection untouched.
    if (!QDir(folder).exists())
        return false;
    // The old session and connection are shut before both are pointed at the new folder.
    if (Main_Session.active)
        Main_Session.active = false;
    if (Main_Database.isConnected())
        Main_Database.disconnect();
    Main_Session.privateDir = folder;
    Main_Session.active = true;
    Main_Database.connect(folder);
    // removeStale runs on every connect, after the connection exists, with the same folder.
    SuperJournals::removeStale(Main_Database, folder);
    return true;
}

void TMain_DataModule::DataModuleDestroy()
{
    for (Dataset* dataset : {&DB_Table, &Men_Query, &Temp_Table, &Update_Query, &ListTest_Query, &Group_Query,
                             &TempGroup_Table, &ListTest_Table, &Result_Query, &Check_Query}) {
        const QSignalBlocker quiet(dataset); // views may already be gone at shutdown
        dataset->close();
    }
    // The connection closes only after every dataset on it is closed.
    Main_Database.disconnect();
    Main_Session.active = false;
}

QString TMain_DataModule::orderSuffix(const QVector<OrderItem>& order)
{
    // No order gives an empty suffix, so the base statement runs unchanged.
    if (order.isEmpty())
        return {};
    // Text fields name the Russian collation here too: table files made by another tool lack it on their columns.
    static const QStringList textFields{QStringLiteral("Group_Name"), QStringLiteral("Comments"),
                                        QStringLiteral("FIO"), QStringLiteral("DB_Name")};
    QStringList items;
    for (const OrderItem& item : order) {
        QString text = item.field;
        // Field names match without regard to case. For example, {FIO descending, Men_ID} gives "
        // ORDER BY FIO COLLATE RU DESC , Men_ID".
        if (textFields.contains(item.field, Qt::CaseInsensitive))
            text += QStringLiteral(" COLLATE RU");
        if (item.descending)
            text += QStringLiteral(" DESC");
        items.append(text);
    }
    return QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(" , "));
}

void TMain_DataModule::reopen(Dataset& query, const QString& base, const QVector<OrderItem>& order,
                              const QString& param, qint64 value)
{
    const ControlsOff quiet(query); // one notice for the whole re-run, also when it fails
    // The statement and parameter are changed on the closed dataset, then it is opened again with
    // them.
    query.close();
    query.setSql(base + orderSuffix(order));
    query.setParam(param, value);
    query.open();
}

void TMain_DataModule::openGroupQuery(const QVector<OrderItem>& order)
{
    reopen(Group_Query, GroupQueryBase, order, QStringLiteral("DB_ID"), CurrentDB_ID);
}

void TMain_DataModule::openMenQuery(const QVector<OrderItem>& order)
{
    // The group id is read from Group_Query's current row, so the member list follows whichever
    // group row is current.
    reopen(Men_Query, MenQueryBase, order, QStringLiteral("Group_ID"),
           Group_Query.asInteger(QStringLiteral("Group_ID")));
}

RatedCount ratedCount(const Dataset& men)
{
    RatedCount count;
    const int isMember = men.fieldIndex(QStringLiteral("IsMemberN"));
    const int isRated = men.fieldIndex(QStringLiteral("IsRated"));
    // A list opened without these columns yields zero participants and zero rated.
    if (isMember < 0 || isRated < 0)
        return count;
    for (int row = 0; row < men.recordCount(); ++row) {
        // Only rows with a non-zero IsMemberN count. For example, rows with IsMemberN 1, 1, 0 and
        // IsRated 1, 0, 1 give 2 participants and 1 rated, so text() reads "1 из 2".
        if (men.valueAt(row, isMember).toLongLong() == 0)
            continue;
        ++count.participants;
        if (men.valueAt(row, isRated).toLongLong() != 0)
            ++count.rated;
    }
    return count;
}

QString RatedCount::text() const
{
    return QStringLiteral("%1 из %2").arg(rated).arg(participants);
}
