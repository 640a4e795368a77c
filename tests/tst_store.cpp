// The table store: the five table files of the database folder (and the answers file that older folders lack), Russian
// ordering, bound parameters, the dataset cursor, waiting on a lock held by another copy of the program, and the writes
// of logical databases.

#include "data/DataMod.h"
#include "databases/CaesarCipher.h"
#include "databases/DbRecords.h"
#include "people/PeopleRecords.h"
#include "platform/Cp1251.h"
#include "store/Database.h"
#include "store/Dataset.h"
#include "store/SuperJournals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Lets these types be used as QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(QVector<OrderItem>)
Q_DECLARE_METATYPE(Params)

namespace {

// A connection of its own to one table file, as another copy of the program (or a curious user) would open it.
class PlainDb
{
public:
    explicit PlainDb(const QString& path)
    {
        // SQLITE_OPEN_READWRITE without SQLITE_OPEN_CREATE fails on a missing file instead of
        // making an empty one; qFatal ends the whole test run.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s: %s", qPrintable(path), sqlite3_errmsg(m_db));
        // The text columns name the collation RU; a stand-in lets this connection use them at all.
        sqlite3_create_collation(m_db, "RU", SQLITE_UTF8, nullptr,
                                 [](void*, int la, const void* a, int lb, const void* b) {
                                     const int c = memcmp(a, b, size_t(qMin(la, lb)));
                                     return c != 0 ? c : la - lb;
                                 });
    }
    // sqlite3_close_v2 defers the close until any unfinalised statements are gone.
    ~PlainDb() { sqlite3_close_v2(m_db); }
    // Not copyable: two copies would close the same handle twice.
    PlainDb(const PlainDb&) = delete;
    PlainDb& operator=(const PlainDb&) = delete;

    // SQLite's result code; the message is kept for the failure report.
    int exec(const QString& sql)
    {
        char* error = nullptr;
        // sqlite3_exec allocates the error text; it is copied into lastError and released with
        // sqlite3_free, which accepts null.
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        // Cleared on success, so lastError always describes the latest exec.
        lastError = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        return rc;
    }

    // Every row as its columns joined by '|'; NULL reads as "<null>".
    QStringList rows(const QString& sql)
    {
        QStringList result;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
            // A failed prepare comes back as a single row carrying the message, so a comparison
            // with the expected rows fails and prints why.
            return {QStringLiteral("<error: %1>").arg(lastError)};
        }
        // Stepping stops at the first result that is not a row, whether the statement is done or
        // failed.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                columns.append(sqlite3_column_type(stmt, c) == SQLITE_NULL
                                   ? QStringLiteral("<null>")
                                   : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                       sqlite3_column_bytes(stmt, c)));
            }
            result.append(columns.join(QLatin1Char('|')));
        }
        sqlite3_finalize(stmt);
        return result;
    }

    QByteArray blob(const QString& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        // A marker distinct from any stored value, returned when the statement does not prepare or
        // yields no row.
        QByteArray result("<no row>");
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            // The length comes from sqlite3_column_bytes, not from a terminator, so zero bytes
            // inside the blob are kept.
            result = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return result;
    }

    qint64 count(const QString& table)
    {
        // count(*) yields one row, whose text is read as a number; -1 when the query yields a
        // different number of rows.
        const QStringList result = rows(QStringLiteral("select count(*) from %1").arg(table));
        return result.size() == 1 ? result.first().toLongLong() : -1;
    }

    // Set by exec and by a failed prepare in rows.
    QString lastError;

private:
    sqlite3* m_db = nullptr;
};

// A throw-away program folder with its DB subfolder and the data module connected to it.
struct Store
{
    Store()
    {
        // The DB subfolder is made first, since without it the data module refuses to connect (see
        // missingDatabaseFolder).
        if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("DB")))
            qFatal("cannot make the program folder");
        module = std::make_unique<TMain_DataModule>(dir.path());
        if (!module->DataModuleCreate())
            qFatal("the data module did not connect");
    }

    QString file(const QString& name) const { return QDir(dir.path()).filePath(QStringLiteral("DB/") + name); }
    Database& db() { return module->Main_Database; }

    QTemporaryDir dir;
    // Owned through a pointer so tests can disconnect with DataModuleDestroy, touch the files from
    // outside, and connect again.
    std::unique_ptr<TMain_DataModule> module;
};

void addGroup(Database& db, qint64 groupId, qint64 dbId, const QString& name = QStringLiteral("Группа"))
{
    // Writes straight into the table with bound parameters, without the record helpers, so tests
    // can also make rows whose parent does not exist; GROUP is quoted because it is an SQL
    // keyword.
    db.exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name) values (:g, :d, :n)"),
            {{QStringLiteral("g"), groupId}, {QStringLiteral("d"), dbId}, {QStringLiteral("n"), name}});
}

void addMan(Database& db, qint64 menId, qint64 groupId, const QString& fio)
{
    db.exec(QStringLiteral("insert into USER (Men_ID, Group_ID, FIO) values (:m, :g, :f)"),
            {{QStringLiteral("m"), menId}, {QStringLiteral("g"), groupId}, {QStringLiteral("f"), fio}});
}

void addScore(Database& db, qint64 groupId, qint64 testId, qint64 menId)
{
    // Every score row carries the fixed values 1 and 2.
    db.exec(QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M) values (:g, :t, :m, 1, 2)"),
            {{QStringLiteral("g"), groupId}, {QStringLiteral("t"), testId}, {QStringLiteral("m"), menId}});
}

// Damages a table file as a lost backup or a stray tool would: "removed", "emptied" or "without its table".
bool damageFile(const QString& path, const QString& damage, const QString& table)
{
    // Returns whether the damage was done, so each caller can QVERIFY it.
    if (damage == QLatin1String("removed"))
        return QFile::remove(path);
    // The temporary QFile truncates on open and closes at the end of the statement, leaving an
    // empty file.
    if (damage == QLatin1String("emptied"))
        return QFile(path).open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Any other damage drops the table through a separate connection, leaving a valid file without
    // it; table arrives already quoted where needed.
    return PlainDb(path).exec(QStringLiteral("drop table %1").arg(table)) == SQLITE_OK;
}

// The whole content of the four files, read through connections of their own: a before/after picture.
QStringList snapshot(const Store& store)
{
    QStringList all;
    // Pairs.DAT is not part of the picture; each file is read through its own connection and
    // ordered by key, so insertion order does not matter.
    PlainDb db(store.file(QStringLiteral("DB.DAT")));
    PlainDb group(store.file(QStringLiteral("Group.DAT")));
    PlainDb user(store.file(QStringLiteral("User.DAT")));
    PlainDb test(store.file(QStringLiteral("Test.DAT")));
    // Password is read as hex so binary content compares as text.
    all << db.rows(QStringLiteral("select DB_ID, DB_Name, hex(Password) from DB order by DB_ID"))
        << group.rows(QStringLiteral("select * from \"GROUP\" order by Group_ID"))
        << user.rows(QStringLiteral("select * from USER order by Men_ID"))
        << test.rows(QStringLiteral("select * from TEST order by ID_Group, ID_Test, ID_Men"));
    return all;
}

// Three rows with keys 10, 20, 30; the dataset is opened on them.
void fillThree(Store& store, Dataset& dataset)
{
    addGroup(store.db(), 1, 1);
    addMan(store.db(), 10, 1, QStringLiteral("Алексеев"));
    addMan(store.db(), 20, 1, QStringLiteral("Борисов"));
    addMan(store.db(), 30, 1, QStringLiteral("Васильев"));
    // Ordered by Men_ID, so records 1, 2 and 3 hold keys 10, 20 and 30.
    dataset.setSql(QStringLiteral("select Men_ID, FIO from USER where Group_ID = :g order by Men_ID"));
    dataset.setParam(QStringLiteral("g"), 1);
    dataset.open();
}

QStringList walk(Dataset& dataset, const QString& field)
{
    QStringList values;
    // Reads the field on every row from first to end; the cursor is left on the last row.
    for (dataset.first(); !dataset.eof(); dataset.next())
        values.append(dataset.asString(field));
    return values;
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void tableFilesCreated_data();
    void tableFilesCreated();
    void lostTableFile_data();
    void lostTableFile();
    void answersFileOfAnOlderFolder_data();
    void answersFileOfAnOlderFolder();
    void missingDatabaseFolder();
    void indexes_data();
    void indexes();

    void russianOrder_data();
    void russianOrder();
    void russianOrderOfAList();
    void orderSuffix_data();
    void orderSuffix();
    void reopenedQueryTakesOnlyTheNewOrder();
    void russianOrderOfAFileWithoutTheCollation();

    void boundTextStoredExactly_data();
    void boundTextStoredExactly();
    void passwordWithZeroByteKeepsItsLength();

    void emptyAndClosedDatasetsRead0AndEmptyText();
    void cursorWalk();
    void locate();
    void bookmarks();
    void unknownFieldRaises();
    void controlsNestAndSummarise();
    void walkGuardRestoresAfterThrow();
    void throwingHandlerInAGuard();
    void bindingIsExact_data();
    void bindingIsExact();

    void heldLockWaitsThenFails_data();
    void heldLockWaitsThenFails();

    void newKeys_data();
    void newKeys();
    void newKeysAboveReferences();
    void writesUnderAGoneRow_data();
    void writesUnderAGoneRow();
    void memberNumberCheckedInTheWrite();
    void removeCascades();
    void removeAllOrNothing_data();
    void removeAllOrNothing();

    void staleSuperJournals();
    void superJournalsLeftByCrashes();
};

// Each row names a table file, its only table, its columns in declared order, and its primary key
// column, empty for the two files without one.
void TestStore::tableFilesCreated_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("key");

    QTest::newRow("DB.DAT") << "DB.DAT"
                            << "DB" << QStringList{"DB_ID", "DB_Name", "Password"} << "DB_ID";
    QTest::newRow("Group.DAT") << "Group.DAT"
                               << "GROUP" << QStringList{"Group_ID", "DB_ID", "Group_Name", "Date_Test", "Comments"}
                               << "Group_ID";
    QTest::newRow("User.DAT") << "User.DAT"
                              << "USER" << QStringList{"Men_ID",   "Group_ID", "NumberInList", "FIO",      "IsMember",
                                                       "IsExpert", "Comments", "IsMemberN",    "IsExpertN"}
                              << "Men_ID";
    QTest::newRow("Test.DAT") << "Test.DAT"
                              << "TEST" << QStringList{"ID_Group", "ID_Test", "ID_Men", "Ball_C", "Ball_M"} << "";
    QTest::newRow("Pairs.DAT") << "Pairs.DAT"
                               << "PAIRS"
                               << QStringList{"ID_Group", "ID_Test", "Criterion", "ID_First", "ID_Second", "Answer"}
                               << "";
}

void TestStore::tableFilesCreated()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QString, key);

    Store store;
    QVERIFY(QFileInfo::exists(store.file(file)));
    QFile raw(store.file(file));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The 16-byte header every SQLite 3 database file starts with, trailing zero included.
    QCOMPARE(raw.read(16), QByteArray("SQLite format 3\0", 16));

    PlainDb plain(store.file(file));
    // Exactly one table per file.
    QCOMPARE(plain.rows(QStringLiteral("select name from sqlite_master where type = 'table'")), QStringList{table});
    QStringList names;
    QString primary;
    for (const QString& row : plain.rows(QStringLiteral("select name, pk from pragma_table_info('%1')").arg(table))) {
        const QStringList parts = row.split(QLatin1Char('|'));
        names.append(parts.at(0));
        if (parts.at(1) == QLatin1String("1"))
            primary = parts.at(0);
    }
    QCOMPARE(names, columns);
    QCOMPARE(primary, key);
    // The name is quoted because GROUP is an SQL keyword; a new file starts empty.
    QCOMPARE(plain.count(QStringLiteral("\"%1\"").arg(table)), 0);
}

void TestStore::lostTableFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("dataElsewhere");

    // The answers file too: the data elsewhere holds a sheet, stored after the file was made.
    const QList<std::pair<QString, QString>> files{{"DB.DAT", "DB"},
                                                   {"Group.DAT", "\"GROUP\""},
                                                   {"User.DAT", "USER"},
                                                   {"Test.DAT", "TEST"},
                                                   {"Pairs.DAT", "PAIRS"}};
    for (const auto& [file, table] : files) {
        for (const QString damage : {"removed", "emptied", "without its table"}) {
            QTest::addRow("%s %s, data elsewhere", qPrintable(file), qPrintable(damage))
                << file << table << damage << true;
        }
        QTest::addRow("%s removed, no data anywhere", qPrintable(file)) << file << table << "removed" << false;
        QTest::addRow("%s emptied, no data anywhere", qPrintable(file)) << file << table << "emptied" << false;
    }
}

void TestStore::lostTableFile()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, damage);
    QFETCH(bool, dataElsewhere);

    Store store;
    // One row in each of DB.DAT, Group.DAT, User.DAT and Test.DAT; Pairs.DAT gets none.
    if (dataElsewhere) {
        DbRecords::create(store.db(), QStringLiteral("База"), {});
        addGroup(store.db(), 1, 1);
        addMan(store.db(), 1, 1, QStringLiteral("Иванов"));
        addScore(store.db(), 1, 1, 1);
    }
    // Disconnected before the damage, then connected again below.
    store.module->DataModuleDestroy();

    const QString path = store.file(file);
    QVERIFY(damageFile(path, damage, table));

    if (dataElsewhere) {
        // A new empty table would hand out the lost rows' keys again: refused, naming the file, nothing written.
        try {
            store.module->DataModuleCreate();
            QFAIL("the store opened with a lost table");
        } catch (const StoreError& error) {
            // The refusal is a StoreError whose message names the damaged file in native
            // separators.
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
        }
        // After the refusal the database is left disconnected.
        QVERIFY(!store.db().isConnected());
        // The four files that held a row still hold exactly that row, apart from the damaged one;
        // Pairs.DAT is left out because it held none.
        for (const auto& [name, each] : QList<std::pair<QString, QString>>{
                 {"DB.DAT", "DB"}, {"Group.DAT", "\"GROUP\""}, {"User.DAT", "USER"}, {"Test.DAT", "TEST"}}) {
            if (name != file)
                QCOMPARE(PlainDb(store.file(name)).count(each), 1);
        }
        return;
    }
    // A new installation: the file is made with its empty table, attached and usable at once.
    QVERIFY(store.module->DataModuleCreate());
    QVERIFY(QFileInfo::exists(path));
    // count(*) arrives as a qint64 through scalar.
    QCOMPARE(store.db().scalar(QStringLiteral("select count(*) from %1").arg(table)), QVariant(qint64(0)));
}

void TestStore::answersFileOfAnOlderFolder_data()
{
    QTest::addColumn<QString>("damage");
    // Test.DAT's user_version is the mark; a fresh folder starts with it set to 1.
    QTest::addColumn<bool>("marked"); // Test.DAT's user_version says the answers file was there
    QTest::addColumn<bool>("sheets");

    // Sheets stored by a version that kept no answers, or an answers file lost while there were no sheets to lose.
    QTest::newRow("older folder with sheets") << "removed" << false << true;
    QTest::newRow("older folder, a file without the table") << "without its table" << false << true;
    QTest::newRow("marked, no sheets") << "removed" << true << false;
}

void TestStore::answersFileOfAnOlderFolder()
{
    QFETCH(QString, damage);
    QFETCH(bool, marked);
    QFETCH(bool, sheets);

    Store store;
    DbRecords::create(store.db(), QStringLiteral("База"), {});
    addGroup(store.db(), 1, 1);
    addMan(store.db(), 1, 1, QStringLiteral("Иванов"));
    if (sheets)
        addScore(store.db(), 1, 1, 1);
    store.module->DataModuleDestroy();

    // The scores file carries the mark, and the answers file is the one damaged.
    const QString tests = store.file(QStringLiteral("Test.DAT"));
    const QString path = store.file(QStringLiteral("Pairs.DAT"));
    QCOMPARE(PlainDb(tests).rows(QStringLiteral("PRAGMA user_version")), QStringList{"1"});
    if (!marked)
        QCOMPARE(PlainDb(tests).exec(QStringLiteral("PRAGMA user_version = 0")), SQLITE_OK);
    // The PAIRS name is unquoted because PAIRS is not a keyword.
    QVERIFY(damageFile(path, damage, QStringLiteral("PAIRS")));

    // The file is made empty and the folder marked, so that losing it from now on is refused.
    QVERIFY(store.module->DataModuleCreate());
    QCOMPARE(store.db().scalar(QStringLiteral("select count(*) from PAIRS")), QVariant(qint64(0)));
    store.module->DataModuleDestroy();
    QCOMPARE(PlainDb(path).count(QStringLiteral("PAIRS")), 0);
    QCOMPARE(PlainDb(tests).rows(QStringLiteral("PRAGMA user_version")), QStringList{"1"});
    // The scores survive the re-creation of the answers file.
    QCOMPARE(PlainDb(tests).count(QStringLiteral("TEST")), sheets ? 1 : 0);
    // With the folder marked again and a score stored, losing the answers file now makes the next
    // connect throw.
    if (sheets) {
        QVERIFY(damageFile(path, QStringLiteral("removed"), QStringLiteral("PAIRS")));
        QVERIFY_THROWS_EXCEPTION(StoreError, store.module->DataModuleCreate());
    }
}

void TestStore::missingDatabaseFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TMain_DataModule module(dir.path());
    // A folder without DB yields false rather than an exception: not connected, no active session.
    QVERIFY(!module.DataModuleCreate());
    QVERIFY(!module.Main_Database.isConnected());
    QVERIFY(!module.Main_Session.active);
    // Hidden entries included: nothing at all was created in the program folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestStore::indexes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");

    QTest::newRow("GROUP(DB_ID)") << "Group.DAT"
                                  << "GROUP"
                                  << "DB_ID";
    QTest::newRow("USER(Group_ID)") << "User.DAT"
                                    << "USER"
                                    << "Group_ID";
    QTest::newRow("TEST(ID_Group, ID_Test)") << "Test.DAT"
                                             << "TEST"
                                             << "ID_Group,ID_Test";
    QTest::newRow("TEST(ID_Test)") << "Test.DAT"
                                   << "TEST"
                                   << "ID_Test";
    QTest::newRow("PAIRS(ID_Group, ID_Test)") << "Pairs.DAT"
                                              << "PAIRS"
                                              << "ID_Group,ID_Test";
}

// For each index of the table, its column names in seqno order are joined with commas; the
// expected list must be one of them, and a failure prints every index found.
void TestStore::indexes()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, columns);

    Store store;
    PlainDb plain(store.file(file));
    QStringList found;
    for (const QString& index : plain.rows(QStringLiteral("select name from pragma_index_list('%1')").arg(table))) {
        found.append(plain.rows(QStringLiteral("select name from pragma_index_info('%1') order by seqno").arg(index))
                         .join(QLatin1Char(',')));
    }
    QVERIFY2(found.contains(columns), qPrintable(found.join(QLatin1String("; "))));
}

namespace {

// The members of one group as the data module lists them ordered by FIO, inserted in the given order.
QStringList menByFio(const QStringList& inserted, bool descending)
{
    Store store;
    TMain_DataModule& dm = *store.module;
    // The new database's key becomes the current one, and group 5 is made in it.
    dm.CurrentDB_ID = DbRecords::create(store.db(), QStringLiteral("База"), {});
    addGroup(store.db(), 5, dm.CurrentDB_ID);
    addGroup(store.db(), 6, dm.CurrentDB_ID + 100); // another database's group, never listed
    // Group 6 belongs to another database; its member "Аааа" would head the list if the filter let
    // other databases' members in.
    addMan(store.db(), 99, 6, QStringLiteral("Аааа"));
    qint64 id = 1;
    // Member keys count up from 1 in insertion order, so the insertion order shows if no sort
    // takes place.
    for (const QString& fio : inserted)
        addMan(store.db(), id++, 5, fio);

    dm.openGroupQuery({});
    // openGroupQuery leaves the cursor on the first group; only group 5 may be listed.
    if (dm.Group_Query.asInteger(QStringLiteral("Group_ID")) != 5)
        return {QStringLiteral("<group not found>")};
    dm.openMenQuery({{QStringLiteral("FIO"), descending}});
    return walk(dm.Men_Query, QStringLiteral("FIO"));
}

} // namespace

void TestStore::russianOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    // The Cyrillic pairs are out of code point order, so that a plain binary comparison fails them as well.
    QTest::newRow("Latin before Cyrillic") << "Adams"
                                           << "абрамов";
    QTest::newRow("case does not split the alphabet") << "абрамов"
                                                      << "Борисов";
    QTest::newRow("Е before Ё") << "Елизаров"
                                << "Ёжиков";
    QTest::newRow("ё before ж") << "ёлкин"
                                << "жуков";
}

void TestStore::russianOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // Inserted the wrong way round, so that the insertion order cannot pass for the sorted one.
    const QString got = menByFio({second, first}, false).join(QLatin1String(", "));
    // The insertion order was second, first, so only a real sort gives first, second.
    const QString expected = first + QLatin1String(", ") + second;
    QVERIFY2(got == expected, qPrintable(QStringLiteral("got %1, expected %2").arg(got, expected)));
}

void TestStore::russianOrderOfAList()
{
    // Inserted out of order, and not in code point order either (ё and Ё lie outside А..я).
    const QStringList inserted{"Яковлев",   "Ёжиков", "абрамов", "Борисов",  "Ёлкин",
                               "Евдокимов", "Жуков",  "Adams",   "Елизаров", "ёлкина"};
    const QStringList ascending{"Adams",  "абрамов", "Борисов", "Евдокимов", "Елизаров",
                                "Ёжиков", "Ёлкин",   "ёлкина",  "Жуков",     "Яковлев"};
    // The reverse iterators give the same ten names in the opposite order.
    const QStringList descending(ascending.crbegin(), ascending.crend());

    // Joined, and in a message of their own: Qt Test would print Cyrillic as \u escapes.
    for (const bool down : {false, true}) {
        // A fresh Store per direction, so both runs start from the same rows.
        const QString got = menByFio(inserted, down).join(QLatin1String(", "));
        const QString expected = (down ? descending : ascending).join(QLatin1String(", "));
        QVERIFY2(got == expected, qPrintable(QStringLiteral("got %1, expected %2").arg(got, expected)));
    }
}

void TestStore::orderSuffix_data()
{
    QTest::addColumn<QVector<OrderItem>>("order");
    QTest::addColumn<QString>("suffix");

    // No items give an empty suffix; otherwise " ORDER BY " opens it, items are separated by " ,
    // ", and DESC is added only to descending items.
    QTest::newRow("none") << QVector<OrderItem>{} << QString();
    QTest::newRow("one") << QVector<OrderItem>{{"a", false}} << " ORDER BY a";
    QTest::newRow("one descending") << QVector<OrderItem>{{"a", true}} << " ORDER BY a DESC";
    QTest::newRow("two, second descending") << QVector<OrderItem>{{"a", false}, {"b", true}} << " ORDER BY a , b DESC";
    // Text fields name the Russian collation, whatever the table file declares.
    QTest::newRow("names") << QVector<OrderItem>{{"FIO", true}, {"NumberInList", false}}
                           << " ORDER BY FIO COLLATE RU DESC , NumberInList";
}

void TestStore::orderSuffix()
{
    QFETCH(QVector<OrderItem>, order);
    QFETCH(QString, suffix);
    // A static function: no store is needed to build the suffix.
    QCOMPARE(TMain_DataModule::orderSuffix(order), suffix);
}

void TestStore::reopenedQueryTakesOnlyTheNewOrder()
{
    Store store;
    TMain_DataModule& dm = *store.module;
    dm.CurrentDB_ID = 1;
    addGroup(store.db(), 1, 1, QStringLiteral("Б"));
    addGroup(store.db(), 2, 1, QStringLiteral("А"));
    addGroup(store.db(), 3, 1, QStringLiteral("Б"));

    // Ascending by name, then descending by key: "А" (2) comes first, then the two "Б" rows with 3
    // before 1, hence 2, 3, 1.
    dm.openGroupQuery({{QStringLiteral("Group_Name"), false}, {QStringLiteral("Group_ID"), true}});
    QCOMPARE(dm.Group_Query.sql(), TMain_DataModule::GroupQueryBase + " ORDER BY Group_Name COLLATE RU , Group_ID DESC");
    QCOMPARE(walk(dm.Group_Query, QStringLiteral("Group_ID")), (QStringList{"2", "3", "1"}));

    // The previous suffix must not stick to the statement.
    dm.openGroupQuery({});
    // Reopened without an order, the statement is exactly the base text again, for groups and
    // members alike.
    QCOMPARE(dm.Group_Query.sql(), TMain_DataModule::GroupQueryBase);
    dm.openMenQuery({});
    QCOMPARE(dm.Men_Query.sql(), TMain_DataModule::MenQueryBase);
}

void TestStore::boundTextStoredExactly_data()
{
    QTest::addColumn<QString>("name");

    // Texts that would change the statement if they were pasted into SQL instead of bound.
    QTest::newRow("quote and statement") << QStringLiteral("x'); drop table USER; --");
    QTest::newRow("double quotes") << QStringLiteral("\"GROUP\"; delete from DB where \"1\"=\"1\"");
    QTest::newRow("parameter-like text") << QStringLiteral(":DB_ID :DB_Name ?1 @x $y");
    QTest::newRow("Cyrillic with ё") << QStringLiteral("Группа «Ёлка» № 1");
    // For this row a NULL would read back as "<null>", so the checks also require an empty text
    // value.
    QTest::newRow("empty") << QString();
}

void TestStore::boundTextStoredExactly()
{
    QFETCH(QString, name);

    Store store;
    // Made first, so name gets key 2 and the later update of key 1 must leave it untouched.
    const qint32 other = DbRecords::create(store.db(), QStringLiteral("Другая"), {});
    const qint32 id = DbRecords::create(store.db(), name, {});
    // Group 1 is in name's database, and member 1 is in group 1.
    addGroup(store.db(), 1, id, name);
    addMan(store.db(), 1, 1, name);
    DbRecords::update(store.db(), other, QStringLiteral("Другая 2"), {});
    store.module->DataModuleDestroy();

    PlainDb db(store.file(QStringLiteral("DB.DAT")));
    // Read through separate connections, after the module has disconnected.
    QCOMPARE(db.rows(QStringLiteral("select DB_Name from DB order by DB_ID")), (QStringList{"Другая 2", name}));
    PlainDb group(store.file(QStringLiteral("Group.DAT")));
    QCOMPARE(group.rows(QStringLiteral("select Group_Name from \"GROUP\"")), QStringList{name});
    PlainDb user(store.file(QStringLiteral("User.DAT")));
    QCOMPARE(user.rows(QStringLiteral("select FIO from USER")), QStringList{name});
    PlainDb test(store.file(QStringLiteral("Test.DAT")));
    QCOMPARE(test.count(QStringLiteral("TEST")), 0);

    // Reading it back through the store finds it by the bound value as well.
    QVERIFY(store.module->DataModuleCreate());
    // Found again through a bound value in a WHERE clause.
    QCOMPARE(store.db().scalar(QStringLiteral("select DB_ID from DB where DB_Name = :n"), {{"n", name}}),
             QVariant(qint64(id)));
}

void TestStore::passwordWithZeroByteKeepsItsLength()
{
    Store store;
    // Code 248 in an 8-character password is stored as the byte 0.
    const QByteArray stored = StoredPassword::scramble(*Cp1251::encode(QStringLiteral("abc\u0448defg")));
    // The scrambled form has the password's 8 bytes, one of them zero.
    QCOMPARE(stored.size(), 8);
    QVERIFY(stored.contains('\0'));
    const qint32 id = DbRecords::create(store.db(), QStringLiteral("База"), stored);

    PlainDb plain(store.file(QStringLiteral("DB.DAT")));
    QCOMPARE(plain.blob(QStringLiteral("select Password from DB where DB_ID = %1").arg(id)), stored);
    // Stored as a blob, not as text, so the zero byte cannot shorten it.
    QCOMPARE(plain.rows(QStringLiteral("select typeof(Password) from DB")), QStringList{"blob"});

    Dataset& table = store.module->DB_Table;
    table.open();
    // The DB table hands back the full bytes, and unscrambling and decoding restore the typed
    // password.
    QCOMPARE(table.asBytes(QStringLiteral("Password")), stored);
    QCOMPARE(Cp1251::decode(StoredPassword::unscramble(table.asBytes(QStringLiteral("Password")))),
             QStringLiteral("abc\u0448defg"));
}

void TestStore::emptyAndClosedDatasetsRead0AndEmptyText()
{
    Store store;
    Dataset dataset(store.db(), QStringLiteral("Empty"));
    dataset.setSql(QStringLiteral("select Men_ID, FIO from USER where Group_ID = :g"));
    dataset.setParam(QStringLiteral("g"), 1);

    // The same answers are required before the dataset is opened and after it is opened on no
    // rows.
    for (const bool open : {false, true}) {
        if (open)
            dataset.open();
        QCOMPARE(dataset.isOpen(), open);
        QVERIFY(dataset.isEmpty());
        QCOMPARE(dataset.recordCount(), 0);
        QCOMPARE(dataset.recNo(), 0);
        QVERIFY(dataset.eof());
        dataset.first();
        dataset.next();
        QVERIFY(dataset.eof());
        QCOMPARE(dataset.recNo(), 0);
        QCOMPARE(dataset.asInteger(QStringLiteral("Men_ID")), 0);
        QCOMPARE(dataset.asString(QStringLiteral("FIO")), QString());
        QVERIFY(!dataset.asBoolean(QStringLiteral("Men_ID")));
        QVERIFY(!dataset.locate(QStringLiteral("Men_ID"), 1));
        // A bookmark of an empty dataset leads nowhere and leaves the row number at 0.
        dataset.gotoBookmark(dataset.bookmark());
        QCOMPARE(dataset.recNo(), 0);
    }
}

void TestStore::cursorWalk()
{
    Store store;
    Dataset dataset(store.db(), QStringLiteral("Men"));
    fillThree(store, dataset);

    QCOMPARE(dataset.recordCount(), 3);
    // open places the cursor on the first row.
    QCOMPARE(dataset.recNo(), 1);
    QVERIFY(!dataset.eof());

    QList<int> recNos;
    QStringList names;
    for (dataset.first(); !dataset.eof(); dataset.next()) {
        recNos.append(dataset.recNo());
        names.append(dataset.asString(QStringLiteral("fio"))); // field names are not case-sensitive
    }
    QCOMPARE(recNos, (QList<int>{1, 2, 3}));
    QCOMPARE(names, (QStringList{"Алексеев", "Борисов", "Васильев"}));
    // Past the end the cursor stays on the last row.
    QCOMPARE(dataset.recNo(), 3);
    QCOMPARE(dataset.asInteger(QStringLiteral("Men_ID")), 30);
    dataset.next();
    QVERIFY(dataset.eof());

    dataset.first();
    QVERIFY(!dataset.eof());
    QCOMPARE(dataset.asInteger(QStringLiteral("Men_ID")), 10);

    // A reopen starts at the first row again and reads what is stored now.
    dataset.setRecNo(3);
    addMan(store.db(), 40, 1, QStringLiteral("Григорьев"));
    // Reopening re-runs the statement: four rows now, and the cursor back on row 1 from row 3.
    dataset.open();
    QCOMPARE(dataset.recordCount(), 4);
    QCOMPARE(dataset.recNo(), 1);
}

void TestStore::locate()
{
    Store store;
    Dataset dataset(store.db(), QStringLiteral("Men"));
    fillThree(store, dataset);

    QVERIFY(dataset.locate(QStringLiteral("Men_ID"), 20)); // an int finds the stored 64-bit integer
    QCOMPARE(dataset.recNo(), 2);
    // Locate moves the cursor to the matching row.
    QVERIFY(dataset.locate(QStringLiteral("FIO"), QStringLiteral("Васильев")));
    QCOMPARE(dataset.recNo(), 3);

    // Failed locates neither move the cursor nor send a change notice; text matching is
    // case-sensitive, so "васильев" does not find "Васильев".
    QSignalSpy spy(&dataset, &Dataset::changed);
    QVERIFY(!dataset.locate(QStringLiteral("Men_ID"), 25));
    QVERIFY(!dataset.locate(QStringLiteral("FIO"), QStringLiteral("васильев")));
    QCOMPARE(dataset.recNo(), 3);
    QCOMPARE(spy.count(), 0);
}

void TestStore::bookmarks()
{
    Store store;
    Dataset dataset(store.db(), QStringLiteral("Men"));
    fillThree(store, dataset);

    dataset.setRecNo(2);
    const Dataset::Bookmark mark = dataset.bookmark();
    // From row 2, the first next reaches row 3 and the second sets eof while staying on row 3.
    dataset.next();
    dataset.next();
    QVERIFY(dataset.eof());
    // Returning to the bookmark also clears eof.
    dataset.gotoBookmark(mark);
    QCOMPARE(dataset.recNo(), 2);
    QVERIFY(!dataset.eof());
    QCOMPARE(dataset.asInteger(QStringLiteral("Men_ID")), 20);

    // A bookmark belongs to the rows it was taken on: after a reopen it leads nowhere.
    dataset.open();
    dataset.setRecNo(3);
    dataset.gotoBookmark(mark);
    // The stale bookmark leaves the cursor on row 3.
    QCOMPARE(dataset.recNo(), 3);
}

void TestStore::unknownFieldRaises()
{
    Store store;
    Dataset dataset(store.db(), QStringLiteral("Men"));
    fillThree(store, dataset);

    try {
        dataset.asInteger(QStringLiteral("AGE"));
        QFAIL("no error for an unknown field");
    } catch (const StoreError& error) {
        // The error names the unknown field.
        QCOMPARE(error.message(), QStringLiteral("Field 'AGE' not found"));
    }
    QVERIFY_THROWS_EXCEPTION(StoreError, dataset.locate(QStringLiteral("AGE"), 1));
    QVERIFY_THROWS_EXCEPTION(StoreError, dataset.asString(QStringLiteral("AGE")));
    // None of the failed reads moved the cursor.
    QCOMPARE(dataset.recNo(), 1);
}

void TestStore::controlsNestAndSummarise()
{
    Store store;
    Dataset dataset(store.db(), QStringLiteral("Men"));
    fillThree(store, dataset);
    QSignalSpy spy(&dataset, &Dataset::changed);

    // Disabling nests: this explicit level and the ControlsOff below are two levels.
    dataset.disableControls();
    dataset.next();
    {
        const ControlsOff inner(dataset);
        dataset.next();
        dataset.first();
    }
    // Three moves were made while held, yet no notice has been sent.
    QCOMPARE(spy.count(), 0); // the outer level still holds them
    QVERIFY(dataset.controlsDisabled());
    dataset.next();
    dataset.enableControls();
    QVERIFY(!dataset.controlsDisabled());
    // Enabling the outer level sends one notice summarising every move made while held, of kind
    // Row.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).value<Dataset::Change>(), Dataset::Change::Row);

    // Content changes while held outweigh row moves in the one summary.
    {
        const ControlsOff quiet(dataset);
        dataset.next();
        // Close and reopen change the content, so the summary is Content even though rows moved
        // too.
        dataset.close();
        dataset.open();
        dataset.next();
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).value<Dataset::Change>(), Dataset::Change::Content);

    // Enabling once too often neither sends a notice nor leaves the count below zero.
    dataset.enableControls();
    QCOMPARE(spy.count(), 0);
    // Had the extra enable pushed the count below zero, this disable would bring it back to 0 and
    // the next move would notify at once, failing the check after it.
    dataset.disableControls();
    QVERIFY(dataset.controlsDisabled());
    dataset.next();
    QCOMPARE(spy.count(), 0);
    dataset.enableControls();
    QCOMPARE(spy.count(), 1);

    // Not held: every move is told at once.
    spy.clear();
    // Two moves, two notices.
    dataset.first();
    dataset.next();
    QCOMPARE(spy.count(), 2);
}

void TestStore::walkGuardRestoresAfterThrow()
{
    Store store;
    Dataset dataset(store.db(), QStringLiteral("Men"));
    fillThree(store, dataset);
    // Row 2 is the position the guard must restore.
    dataset.setRecNo(2);
    QSignalSpy spy(&dataset, &Dataset::changed);

    bool thrown = false;
    try {
        const WalkGuard guard(dataset);
        for (dataset.first(); !dataset.eof(); dataset.next()) {
        }
        // The guard holds controls, so walking every row sends no notice.
        QCOMPARE(spy.count(), 0);
        dataset.asString(QStringLiteral("AGE"));
    } catch (const StoreError&) {
        thrown = true;
    }
    QVERIFY(thrown);
    // After the throw the guard put the cursor back on row 2, cleared eof and re-enabled controls,
    // sending at most one notice.
    QCOMPARE(dataset.recNo(), 2);
    QVERIFY(!dataset.eof());
    QVERIFY(!dataset.controlsDisabled());
    QVERIFY(spy.count() <= 1);

    // keepPosition leaves the cursor where the walk ended.
    {
        WalkGuard guard(dataset);
        dataset.first();
        guard.keepPosition();
    }
    // With keepPosition the cursor stays on row 1 where the walk left it, and controls are still
    // re-enabled.
    QCOMPARE(dataset.recNo(), 1);
    QVERIFY(!dataset.controlsDisabled());
}

void TestStore::heldLockWaitsThenFails_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("table");

    QTest::newRow("Test.DAT") << "Test.DAT"
                              << "insert into TEST (ID_Group, ID_Test, ID_Men) values (1, 1, 1)"
                              << "TEST";
    QTest::newRow("DB.DAT") << "DB.DAT"
                            << "insert into DB (DB_ID, DB_Name) values (1, 'База')"
                            << "DB";
}

void TestStore::heldLockWaitsThenFails()
{
    QFETCH(QString, file);
    QFETCH(QString, insert);
    QFETCH(QString, table);

    Store store;
    PlainDb other(store.file(file));
    // BEGIN EXCLUSIVE on another connection locks the file against every other connection.
    QCOMPARE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);

    QElapsedTimer timer;
    timer.start();
    try {
        store.db().exec(insert);
        QFAIL("the write went through a held lock");
    } catch (const StoreError& error) {
        QCOMPARE(error.message(), QStringLiteral("database is locked"));
    }
    const qint64 waited = timer.elapsed();
    // 15 waits of 100 ms; the upper bound catches waiting on and on.
    QVERIFY2(waited >= 1400, qPrintable(QString::number(waited)));
    QVERIFY2(waited < 5000, qPrintable(QString::number(waited)));

    QCOMPARE(other.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
    // Once the lock is released the same insert succeeds and reports one changed row, which the
    // other connection can see.
    QCOMPARE(store.db().exec(insert), 1);
    QCOMPARE(other.count(table), 1);
}

void TestStore::newKeys_data()
{
    QTest::addColumn<QList<qint64>>("existing");
    // A new key is one above the highest key that is at least 1: with 2 and 7 stored it is 8, then
    // 9 and 10; keys of 0 and below count as none, so the first is 1.
    QTest::addColumn<QList<qint64>>("expected"); // keys of three creates in a row

    QTest::newRow("empty table") << QList<qint64>{} << QList<qint64>{1, 2, 3};
    QTest::newRow("after a gap") << QList<qint64>{2, 7} << QList<qint64>{8, 9, 10};
    QTest::newRow("only keys below 1") << QList<qint64>{-5, 0} << QList<qint64>{1, 2, 3};
}

void TestStore::newKeys()
{
    QFETCH(QList<qint64>, existing);
    QFETCH(QList<qint64>, expected);

    Store store;
    for (const qint64 key : existing) {
        // Rows with chosen keys, named 'old' so the check below can leave them out.
        store.db().exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (:k, 'old')"),
                        {{QStringLiteral("k"), key}});
    }
    QList<qint64> keys;
    for (int i = 0; i < 3; ++i)
        keys.append(DbRecords::create(store.db(), QStringLiteral("База %1").arg(i), {}));
    QCOMPARE(keys, expected);

    PlainDb plain(store.file(QStringLiteral("DB.DAT")));
    QStringList rows;
    for (const qint64 key : expected)
        rows.append(QStringLiteral("%1|База %2").arg(key).arg(rows.size()));
    QCOMPARE(plain.rows(QStringLiteral("select DB_ID, DB_Name from DB where DB_Name <> 'old' order by DB_ID")), rows);
}

void TestStore::removeCascades()
{
    Store store;
    Database& db = store.db();
    // The removed database gets key 1 and the kept one key 2.
    const qint32 gone = DbRecords::create(db, QStringLiteral("Удаляемая"), {});
    const qint32 kept = DbRecords::create(db, QStringLiteral("Остающаяся"), {});
    QCOMPARE(gone, 1);
    // The kept database's first group has the key 1, the removed database's key: a cascade that mixes up
    // DB_ID and Group_ID would take it too.
    addGroup(db, 10, gone);
    addGroup(db, 11, gone);
    addGroup(db, 1, kept);
    addGroup(db, 2, kept);
    qint64 man = 1;
    // Members 1 to 8 go two per group in the order 10, 11, 1, 2, so members 5 to 8 are in the kept
    // groups; each member has two scores, 16 in all.
    for (const qint64 group : {10, 11, 1, 2}) {
        for (int i = 0; i < 2; ++i) {
            addMan(db, man, group, QStringLiteral("Член %1").arg(man));
            addScore(db, group, 1, man);
            addScore(db, group, 2, man);
            ++man;
        }
    }

    // Takes the database, its groups 10 and 11, their members 1 to 4 and their 8 scores.
    DbRecords::remove(db, gone);

    PlainDb dbFile(store.file(QStringLiteral("DB.DAT")));
    QCOMPARE(dbFile.rows(QStringLiteral("select DB_ID from DB")), QStringList{QString::number(kept)});
    PlainDb groupFile(store.file(QStringLiteral("Group.DAT")));
    QCOMPARE(groupFile.rows(QStringLiteral("select Group_ID, DB_ID from \"GROUP\" order by Group_ID")),
             (QStringList{"1|2", "2|2"}));
    PlainDb userFile(store.file(QStringLiteral("User.DAT")));
    QCOMPARE(userFile.rows(QStringLiteral("select Men_ID, Group_ID from USER order by Men_ID")),
             (QStringList{"5|1", "6|1", "7|2", "8|2"}));
    PlainDb testFile(store.file(QStringLiteral("Test.DAT")));
    QCOMPARE(testFile.rows(QStringLiteral("select distinct ID_Group from TEST order by ID_Group")),
             (QStringList{"1", "2"}));
    QCOMPARE(testFile.count(QStringLiteral("TEST")), 8);

    // Removing a database that is not there changes nothing and says so.
    QVERIFY_THROWS_EXCEPTION(RecordGone, DbRecords::remove(db, 99));
    // The failed removal left the 8 scores and 4 members of the kept database in place.
    QCOMPARE(testFile.count(QStringLiteral("TEST")), 8);
    QCOMPARE(userFile.count(QStringLiteral("USER")), 4);
}

void TestStore::removeAllOrNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("hold");
    QTest::addColumn<QString>("message");

    // Another copy of the program reading the score rows: the deletes are done, the commit cannot write them.
    QTest::newRow("score file being read") << "Test.DAT"
                                           << "BEGIN; select count(*) from TEST;"
                                           << "database is locked";
    // The third of four deletes fails after the score rows and members are already deleted.
    QTest::newRow("group delete refused")
        << "Group.DAT"
        << "CREATE TRIGGER keep_groups BEFORE DELETE ON \"GROUP\" BEGIN SELECT RAISE(ABORT, 'groups are kept'); END;"
        << "groups are kept";
}

void TestStore::removeAllOrNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, hold);
    QFETCH(QString, message);

    Store store;
    Database& db = store.db();
    // A database with a password, one group, one member and one score: one row in each of the four
    // files.
    const qint32 id = DbRecords::create(db, QStringLiteral("База"), "pw");
    addGroup(db, 1, id);
    addMan(db, 1, 1, QStringLiteral("Иванов"));
    addScore(db, 1, 1, 1);
    const QStringList before = snapshot(store);
    // Four strings: one row from each file.
    QCOMPARE(before.size(), 4);

    {
        PlainDb other(store.file(file));
        // The other connection holds this row's lock or trigger while the removal runs.
        QCOMPARE(other.exec(hold), SQLITE_OK);
        try {
            DbRecords::remove(db, id);
            QFAIL("the removal went through");
        } catch (const StoreError& error) {
            QCOMPARE(error.message(), message);
        }
        // The return values are ignored, since each row leaves only one of these two statements
        // something to undo.
        other.exec(QStringLiteral("ROLLBACK"));
        other.exec(QStringLiteral("DROP TRIGGER IF EXISTS keep_groups"));
    }
    // The failed removal left every file as it was.
    QCOMPARE(snapshot(store), before);

    // No transaction is left open: the next removal goes through and is stored.
    DbRecords::remove(db, id);
    // The same removal now empties all four files.
    QCOMPARE(snapshot(store), QStringList());
}

void TestStore::russianOrderOfAFileWithoutTheCollation()
{
    // A USER table made by another tool, its FIO column without the collation: the list still sorts in Russian.
    Store store;
    // Disconnected so that the USER table can be rebuilt through a separate connection.
    store.module->DataModuleDestroy();
    {
        PlainDb user(store.file(QStringLiteral("User.DAT")));
        QCOMPARE(user.exec(QStringLiteral("drop table USER")), SQLITE_OK);
        // FIO is declared plain TEXT, and the rows are inserted out of Russian order.
        QCOMPARE(user.exec(QStringLiteral("create table USER (Men_ID INTEGER PRIMARY KEY, Group_ID INTEGER, "
                                          "NumberInList INTEGER, FIO TEXT, IsMember INTEGER, IsExpert INTEGER, "
                                          "Comments TEXT, IsMemberN INTEGER, IsExpertN INTEGER);"
                                          "insert into USER (Men_ID, Group_ID, FIO) values (1, 1, 'Жуков'), "
                                          "(2, 1, 'Ёлкин'), (3, 1, 'Ежов'), (4, 1, 'Adams')")),
                 SQLITE_OK);
    }
    QVERIFY(store.module->DataModuleCreate());
    TMain_DataModule& dm = *store.module;
    addGroup(store.db(), 1, 1);
    dm.CurrentDB_ID = 1;
    dm.openGroupQuery({});
    dm.openMenQuery({{QStringLiteral("FIO"), false}});
    // Ё sorts between Е and Ж, and Latin before Cyrillic.
    QCOMPARE(walk(dm.Men_Query, QStringLiteral("FIO")),
             QStringList({QStringLiteral("Adams"), QStringLiteral("Ежов"), QStringLiteral("Ёлкин"),
                          QStringLiteral("Жуков")}));
}

void TestStore::throwingHandlerInAGuard()
{
    Store store;
    Dataset dataset(store.db(), QStringLiteral("Men"));
    fillThree(store, dataset);
    QStringList deferred;
    // A static handler; it is reset at the end so later tests do not report into this list.
    Dataset::setDeferredErrorHandler([&](const QString& message) { deferred.append(message); });
    int handled = 0;
    // Every change notice counts, then throws.
    connect(&dataset, &Dataset::changed, this, [&] {
        ++handled;
        throw StoreError(QStringLiteral("handler failed"));
    });

    // An error unwinds through the guard: the handler does not run during the unwinding (it would end the program),
    // the error in flight is the one that arrives, and the notice follows from the event loop.
    try {
        const WalkGuard guard(dataset);
        dataset.next();
        throw StoreError(QStringLiteral("walk failed"));
    } catch (const StoreError& error) {
        QCOMPARE(error.message(), QStringLiteral("walk failed"));
    }
    QCOMPARE(handled, 0);
    QVERIFY(!dataset.controlsDisabled());
    QCOMPARE(dataset.recNo(), 1);
    try {
        // The deferred notice is delivered here; its handler's StoreError is caught so the test
        // goes on.
        QCoreApplication::processEvents(); // the deferred notice; its handler's error escapes to the event loop
    } catch (const StoreError&) {
    }
    QCOMPARE(handled, 1);

    // Without an error in flight the notice runs at once; its handler's error cannot leave the destructor and goes
    // to the deferred error display, once.
    {
        const ControlsOff quiet(dataset);
        dataset.next();
    }
    // The notice ran when the ControlsOff level ended, but its error reached the deferred handler
    // only through the event loop.
    QCOMPARE(handled, 2);
    QVERIFY(deferred.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(deferred, QStringList{QStringLiteral("handler failed")});
    Dataset::setDeferredErrorHandler({});
}

void TestStore::bindingIsExact_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<Params>("params");
    // The expected error message, or empty when the statement must run.
    QTest::addColumn<QString>("error"); // empty: it runs

    QTest::newRow("exact") << "select count(*) from USER where Group_ID = :Group_ID"
                           << Params{{"Group_ID", 1}} << "";
    // Parameter names are matched without regard to case.
    QTest::newRow("another case") << "select count(*) from USER where Group_ID = :Group_ID"
                                  << Params{{"group_id", 1}} << "";
    QTest::newRow("left unbound") << "select count(*) from USER where Group_ID = :Group_ID and Men_ID = :Men_ID"
                                  << Params{{"Group_ID", 1}} << "Parameter 'Men_ID' has no value";
    QTest::newRow("not in the statement") << "select count(*) from USER where Group_ID = :Group_ID"
                                          << Params{{"Group_ID", 1}, {"DB_ID", 2}} << "Parameter 'DB_ID' not found";
}

void TestStore::bindingIsExact()
{
    QFETCH(QString, sql);
    QFETCH(Params, params);
    QFETCH(QString, error);
    Store store;
    addGroup(store.db(), 1, 1);
    addMan(store.db(), 10, 1, QStringLiteral("Алексеев"));
    try {
        // One member is in group 1, so a statement that runs counts 1.
        QCOMPARE(store.db().scalar(sql, params), QVariant(qint64(1)));
        QVERIFY2(error.isEmpty(), "the statement ran");
    } catch (const StoreError& raised) {
        QCOMPARE(raised.message(), error);
    }
    // A dataset's parameters are bound the same way.
    Dataset dataset(store.db(), QStringLiteral("Query"));
    dataset.setSql(sql);
    for (const auto& [name, value] : params)
        dataset.setParam(name, value);
    try {
        dataset.open();
        QVERIFY(error.isEmpty());
        QCOMPARE(dataset.recordCount(), 1);
    } catch (const StoreError& raised) {
        QCOMPARE(raised.message(), error);
        // A dataset whose binding failed stays closed.
        QVERIFY(!dataset.isOpen());
    }
}

void TestStore::newKeysAboveReferences()
{
    // Rows left behind by removed parents (another copy, a damaged file): new keys never adopt them.
    Store store;
    Database& db = store.db();
    // Rows whose parents are missing: database 7, group 9, and members 30 and 31.
    addGroup(db, 4, 7);                       // a group of logical database 7, which is gone
    addMan(db, 12, 9, QStringLiteral("Ким")); // a member of group 9, which is gone
    addScore(db, 9, 30, 31);                  // scores naming members 30 and 31, who are gone
    // The highest database key referenced anywhere is 7, so the new one is 8.
    QCOMPARE(DbRecords::create(db, QStringLiteral("Новая"), {}), 8);
    const qint32 group = PeopleRecords::addGroup(db, 8, QStringLiteral("Новая"), {}, {});
    // Group 9 is named by member 12 and by the scores, so the new group key is 10.
    QCOMPARE(group, 10);
    PeopleRecords::Member member;
    member.numberInList = 1;
    member.fio = QStringLiteral("Новиков");
    // The scores name member 31, so the new member key is 32.
    QCOMPARE(PeopleRecords::addMember(db, group, member), 32);
}

void TestStore::writesUnderAGoneRow_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("message");
    // Expected messages; adding a group reports PeopleRecords::DatabaseGone, while the other
    // database writes report DbRecords::DatabaseGone.
    const QString db = DbRecords::DatabaseGone;
    const QString group = PeopleRecords::GroupGone;
    const QString member = PeopleRecords::MemberGone;
    QTest::newRow("group into a removed database") << "addGroup" << PeopleRecords::DatabaseGone;
    QTest::newRow("member into a removed group") << "addMember" << group;
    QTest::newRow("change of a removed database") << "updateDb" << db;
    QTest::newRow("change of a removed group") << "updateGroup" << group;
    QTest::newRow("change of a removed member") << "updateMember" << member;
    QTest::newRow("removal of a removed database") << "removeDb" << db;
    QTest::newRow("removal of a removed group") << "removeGroup" << group;
    QTest::newRow("removal of a removed member") << "removeMember" << member;
}

void TestStore::writesUnderAGoneRow()
{
    QFETCH(QString, write);
    QFETCH(QString, message);
    // Another copy of the program removed database 5, group 6 and member 7; their leftovers must stay untouched.
    Store store;
    Database& db = store.db();
    // The living rows are database 1, group 2 and member 3; the score under group 6 is a leftover
    // of the removed group.
    DbRecords::create(db, QStringLiteral("Живая"), {});
    addGroup(db, 2, 1);
    addMan(db, 3, 2, QStringLiteral("Живой"));
    addScore(db, 6, 7, 3);
    addScore(db, 2, 7, 3);
    const QStringList before = snapshot(store);
    PeopleRecords::Member member;
    member.numberInList = 2;
    member.fio = QStringLiteral("Петров");
    // One write per data row, each aimed at database 5, group 6 or member 7, none of which exists.
    const QHash<QString, std::function<void()>> writes{
        {"addGroup", [&] { PeopleRecords::addGroup(db, 5, QStringLiteral("Г"), {}, {}); }},
        {"addMember", [&] { PeopleRecords::addMember(db, 6, member); }},
        {"updateDb", [&] { DbRecords::update(db, 5, QStringLiteral("Б"), {}); }},
        {"updateGroup", [&] { PeopleRecords::updateGroup(db, 6, QStringLiteral("Г"), {}, {}); }},
        {"updateMember", [&] { PeopleRecords::updateMember(db, 6, 7, member); }},
        {"removeDb", [&] { DbRecords::remove(db, 5); }},
        {"removeGroup", [&] { PeopleRecords::removeGroup(db, 6); }},
        {"removeMember", [&] { PeopleRecords::removeMember(db, 2, 7); }},
    };
    try {
        writes.value(write)();
        QFAIL("the write went through");
    } catch (const RecordGone& gone) {
        // The write is refused with RecordGone carrying the row's message.
        QCOMPARE(gone.message(), message);
    }
    QCOMPARE(snapshot(store), before);
    // Both scores remain, including the leftover under group 6.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from TEST")), QVariant(qint64(2))); // rolled back
}

void TestStore::memberNumberCheckedInTheWrite()
{
    // The check is part of the write: two copies of the program cannot store the same number.
    Store store;
    Database& db = store.db();
    DbRecords::create(db, QStringLiteral("База"), {});
    addGroup(db, 1, 1);
    PeopleRecords::Member member;
    member.numberInList = 5;
    member.fio = QStringLiteral("Первый");
    const qint32 first = PeopleRecords::addMember(db, 1, member);
    member.fio = QStringLiteral("Второй");
    // Number 5 is already taken in group 1, so a second member with it is refused.
    QVERIFY_THROWS_EXCEPTION(PeopleRecords::NumberTaken, PeopleRecords::addMember(db, 1, member));
    member.numberInList = 6;
    const qint32 second = PeopleRecords::addMember(db, 1, member);
    member.numberInList = 5;
    // Changing the second member to number 5 is refused as well.
    QVERIFY_THROWS_EXCEPTION(PeopleRecords::NumberTaken, PeopleRecords::updateMember(db, 1, second, member));
    PeopleRecords::updateMember(db, 1, first, member); // its own number
    // The first member keeps number 5 and takes the name it was given last, "Второй".
    QCOMPARE(db.scalar(QStringLiteral("select group_concat(NumberInList || FIO, ',') from USER")),
             QVariant(QStringLiteral("5Второй,6Второй")));
}

// A super-journal that no rollback journal names is removed at start; one of another name is not, and nothing is
// removed while another copy holds a table file.
void TestStore::staleSuperJournals()
{
    Store store;
    // Two files ending in -mj followed by the same characters, each naming Group.DAT's rollback
    // journal; only the first is named after a table file.
    const QString stale = store.file(QStringLiteral("DB.DAT-mj0123AB9CD"));
    const QString other = store.file(QStringLiteral("notes-mj0123AB9CD"));
    for (const QString& path : {stale, other}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Group.DAT-journal");
    }
    {
        PlainDb copy(store.file(QStringLiteral("Group.DAT")));
        QCOMPARE(copy.exec(QStringLiteral("BEGIN IMMEDIATE")), SQLITE_OK); // another copy in the middle of a write
        // While another connection holds a write transaction on Group.DAT, nothing is removed.
        QCOMPARE(SuperJournals::removeStale(store.db(), QDir(store.dir.path()).filePath(QStringLiteral("DB"))), 0);
        QVERIFY(QFile::exists(stale));
        QCOMPARE(copy.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
    }
    // With the lock released, only the file named after a table file is removed.
    QCOMPARE(SuperJournals::removeStale(store.db(), QDir(store.dir.path()).filePath(QStringLiteral("DB"))), 1);
    QVERIFY(!QFile::exists(stale));
    QVERIFY(QFile::exists(other));
    // The connection is free for writes afterwards.
    addGroup(store.db(), 1, 1);
}

#ifdef Q_OS_UNIX
// Writes across two table files killed at random moments: the next start leaves no super-journal behind, and every
// write is wholly there or wholly not.
void TestStore::superJournalsLeftByCrashes()
{
    Store store;
    const QString folder = QDir(store.dir.path()).filePath(QStringLiteral("DB"));
    // The parent's module is destroyed before forking and recreated only after the last child has
    // been killed.
    store.module->DataModuleDestroy();
    // A fixed seed repeats the same kill delays on every run.
    QRandomGenerator random(20261213);
    int left = 0;
    for (int kill = 0; kill < 30; ++kill) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        // The child connects itself and writes forever; it ends only when killed.
        if (child == 0) {
            TMain_DataModule module(store.dir.path());
            module.DataModuleCreate();
            Database& db = module.Main_Database;
            // Each child starts at its own million, 1000000 for the first and 2000000 for the
            // second, so keys never clash between children.
            for (qint64 key = 1000000 * (kill + 1);; ++key) {
                // Each transaction writes one row into Group.DAT and one into DB.DAT, so an
                // interrupted commit can leave a super-journal.
                Transaction transaction(db);
                addGroup(db, key, key);
                db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (:k, 'База')"),
                        {{QStringLiteral("k"), key}});
                transaction.commit();
            }
        }
        // bounded(40) yields 0 to 39, so the child runs 20 to 59 ms before SIGKILL.
        QTest::qWait(20 + int(random.bounded(40)));
        ::kill(child, SIGKILL);
        // Reaping the child before the folder is listed makes sure it has stopped writing.
        waitpid(child, nullptr, 0);
        // Counts the kills after which at least one super-journal was present.
        left += QDir(folder).entryList({QStringLiteral("*-mj*")}, QDir::Files).size() > 0 ? 1 : 0;
    }
    QVERIFY2(left > 0, "no crash left a super-journal: the test shows nothing");

    // The next connect must clean up the super-journals and leave both files intact.
    QVERIFY(store.module->DataModuleCreate());
    QVERIFY2(QDir(folder).entryList({QStringLiteral("*-mj*")}, QDir::Files).isEmpty(),
             qPrintable(QDir(folder).entryList(QDir::Files).join(' ')));
    QCOMPARE(store.db().scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    // Every write put a row into both files, or into neither.
    QCOMPARE(store.db().scalar(QStringLiteral("select count(*) from DB where DB_ID >= 1000000")).toLongLong(),
             store.db().scalar(QStringLiteral("select count(*) from \"GROUP\" where Group_ID >= 1000000")).toLongLong());
}
#else
void TestStore::superJournalsLeftByCrashes()
{
    // fork, kill and waitpid are POSIX calls, so other systems skip this test.
    QSKIP("killing a child process at a random moment needs POSIX");
}
#endif

// Runs TestStore with a QCoreApplication and no widgets; its event loop delivers the deferred
// notices that throwingHandlerInAGuard relies on.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
