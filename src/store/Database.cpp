#include "store/Database.h"

#include "store/RussianCollation.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

struct TableFile
{
    const char* schema;
    const char* file;
    const char* table;
    const char* ddl;
    // A file that the folders of older versions never had: missing beside their data, it is made, not refused.
    bool addedLater = false;
};

// Test.DAT's user_version from the moment the answers table exists beside it (see Database::refuseLostTables).
constexpr int AnswersBesideSheets = 1;

// Each table file holds its one table. Text fields carry the Russian collation, so that ORDER BY on them sorts
// Cyrillic text alphabetically; dates are ISO text (YYYY-MM-DD), which sorts by date; booleans are 0/1.
// The key fields are INTEGER PRIMARY KEY, which is their unique index.
const TableFile kTables[] = {
    {"main", "DB.DAT", "DB",
     "CREATE TABLE IF NOT EXISTS main.DB (DB_ID INTEGER PRIMARY KEY, DB_Name TEXT COLLATE RU NOT NULL DEFAULT '',"
     " Password BLOB NOT NULL DEFAULT x'')"},
    {"GroupDb", "Group.DAT", "\"GROUP\"",
     "CREATE TABLE IF NOT EXISTS GroupDb.\"GROUP\" (Group_ID INTEGER PRIMARY KEY, DB_ID INTEGER NOT NULL,"
     " Group_Name TEXT COLLATE RU NOT NULL DEFAULT '', Date_Test TEXT, Comments TEXT COLLATE RU NOT NULL DEFAULT '');"
     "CREATE INDEX IF NOT EXISTS GroupDb.GROUP_DB_ID ON \"GROUP\" (DB_ID)"},
    {"UserDb", "User.DAT", "USER",
     "CREATE TABLE IF NOT EXISTS UserDb.USER (Men_ID INTEGER PRIMARY KEY, Group_ID INTEGER NOT NULL,"
     " NumberInList INTEGER NOT NULL DEFAULT 0, FIO TEXT COLLATE RU NOT NULL DEFAULT '',"
     " IsMember BOOLEAN NOT NULL DEFAULT 0, IsExpert BOOLEAN NOT NULL DEFAULT 0,"
     " Comments TEXT COLLATE RU NOT NULL DEFAULT '', IsMemberN SMALLINT NOT NULL DEFAULT 0,"
     " IsExpertN SMALLINT NOT NULL DEFAULT 0);"
     "CREATE INDEX IF NOT EXISTS UserDb.USER_Group_ID ON USER (Group_ID)"},
    {"TestDb", "Test.DAT", "TEST",
     "CREATE TABLE IF NOT EXISTS TestDb.TEST (ID_Group INTEGER NOT NULL, ID_Test INTEGER NOT NULL,"
     " ID_Men INTEGER NOT NULL, Ball_C INTEGER, Ball_M INTEGER);"
     "CREATE INDEX IF NOT EXISTS TestDb.TEST_Group_Test ON TEST (ID_Group, ID_Test);"
     "CREATE INDEX IF NOT EXISTS TestDb.TEST_ID_Test ON TEST (ID_Test);"
     "CREATE INDEX IF NOT EXISTS TestDb.TEST_ID_Men ON TEST (ID_Men)"},
    // The answers of the passes, pair by pair, beside the sheets they gave: ID_First and ID_Second as the pass showed
    // them, Answer the standing of ID_First relative to ID_Second (2 higher, 1 the same, 0 lower).
    {"PairsDb", "Pairs.DAT", "PAIRS",
     "CREATE TABLE IF NOT EXISTS PairsDb.PAIRS (ID_Group INTEGER NOT NULL, ID_Test INTEGER NOT NULL,"
     " Criterion INTEGER NOT NULL, ID_First INTEGER NOT NULL, ID_Second INTEGER NOT NULL, Answer INTEGER NOT NULL);"
     "CREATE INDEX IF NOT EXISTS PairsDb.PAIRS_Group_Test ON PAIRS (ID_Group, ID_Test)",
     true},
};

// Another copy of the program may hold a lock on a table file: wait for it a limited number of times.
int busyHandler(void*, int attempts)
{
    if (attempts >= Database::LockRetries)
        return 0;
    sqlite3_sleep(Database::LockWaitMs);
    return 1;
}

} // namespace

Statement::Statement(Database& db, const QString& sql) : m_db(db), m_serial(db.serial())
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        db.raise(rc);
    m_bound.fill(false, sqlite3_bind_parameter_count(m_stmt) + 1);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

namespace {
QString bareName(const QString& name)
{
    return name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
}
} // namespace

void Statement::bind(const QString& name, const QVariant& value)
{
    const QString wanted = bareName(name);
    bool found = false;
    for (int index = 1; index < m_bound.size(); ++index) {
        const char* own = sqlite3_bind_parameter_name(m_stmt, index);
        if (own && QString::fromUtf8(own + 1).compare(wanted, Qt::CaseInsensitive) == 0) {
            bindIndex(index, value);
            found = true;
        }
    }
    if (!found)
        throw StoreError(QStringLiteral("Parameter '%1' not found").arg(wanted));
}

void Statement::bindAt(int position, const QVariant& value)
{
    if (position < 1 || position >= m_bound.size())
        throw StoreError(QStringLiteral("Parameter %1 not found").arg(position));
    bindIndex(position, value);
}

void Statement::bindIndex(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate:
            rc = sqlite3_bind_text(m_stmt, index, value.toDate().toString(Qt::ISODate).toUtf8().constData(), -1,
                                   SQLITE_TRANSIENT);
            break;
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        m_db.raise(rc);
    m_bound[index] = true;
}

void Statement::bindAll(const Params& params)
{
    for (const auto& [name, value] : params)
        bind(name, value);
}

void Statement::checkAllBound()
{
    // SQLite runs an unbound parameter as NULL, which silently matches nothing.
    for (int index = 1; index < m_bound.size(); ++index) {
        if (!m_bound.at(index)) {
            const char* own = sqlite3_bind_parameter_name(m_stmt, index);
            throw StoreError(QStringLiteral("Parameter '%1' has no value")
                                 .arg(own ? QString::fromUtf8(own + 1) : QString::number(index)));
        }
    }
    m_checked = true;
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

void Statement::clearBindings()
{
    sqlite3_clear_bindings(m_stmt);
    m_bound.fill(false);
    m_checked = false;
}

bool Statement::step()
{
    if (!m_checked)
        checkAllBound();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.raise(rc);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QVariant Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)),
                                          sqlite3_column_bytes(m_stmt, column)));
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(m_stmt, column);
        return QVariant(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant();
    }
}

Database::~Database()
{
    disconnect();
}

void Database::connect(const QString& folder)
{
    disconnect();
    const QDir dir(folder);
    if (!dir.exists())
        throw StoreError(QStringLiteral("Folder does not exist: %1").arg(QDir::toNativeSeparators(folder)));

    const QByteArray mainPath = dir.absoluteFilePath(QString::fromLatin1(kTables[0].file)).toUtf8();
    static const bool configured = [] {
        // Without the allocator's statistics SQLite takes no global lock for every allocation; nothing here reads
        // them.
        return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    }();
    Q_UNUSED(configured);
    ++m_serial;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(mainPath.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    m_db = db; // set even on failure, so that disconnect() releases the handle
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        disconnect();
        throw StoreError(message, code);
    }
    try {
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_handler(m_db, &busyHandler, nullptr);
        RussianCollation::registerOn(m_db);
        for (const TableFile& table : kTables) {
            if (qstrcmp(table.schema, "main") != 0) {
                exec(QStringLiteral("ATTACH DATABASE :path AS %1").arg(QString::fromLatin1(table.schema)),
                     {{QStringLiteral("path"), dir.absoluteFilePath(QString::fromLatin1(table.file))}});
            }
        }
        refuseLostTables(dir);
        for (const TableFile& table : kTables) {
            char* error = nullptr;
            if (sqlite3_exec(m_db, table.ddl, nullptr, nullptr, &error) != SQLITE_OK) {
                const QString message = QString::fromUtf8(error);
                sqlite3_free(error);
                throw StoreError(message, sqlite3_extended_errcode(m_db));
            }
        }
        // From now on the sheets of this folder have their answers beside them (see refuseLostTables).
        if (scalar(QStringLiteral("PRAGMA TestDb.user_version")).toLongLong() < AnswersBesideSheets)
            exec(QStringLiteral("PRAGMA TestDb.user_version = %1").arg(AnswersBesideSheets));
        exec(QStringLiteral("ATTACH DATABASE ':memory:' AS Memory"));
    } catch (...) {
        disconnect();
        throw;
    }
    m_folder = dir.absolutePath();
}

void Database::refuseLostTables(const QDir& dir)
{
    // A file without its table is a new installation's only while no table has rows; otherwise the table was lost
    // (an emptied or replaced file), and a new empty one would hand out its keys again to new rows that would then
    // adopt the lost rows' members and scores.
    QVector<const TableFile*> missing;
    bool anyData = false;
    bool sheetsStored = false;
    for (const TableFile& table : kTables) {
        const QString schema = QString::fromLatin1(table.schema);
        const QString name = QString::fromLatin1(table.table);
        const bool present =
            scalar(QStringLiteral("select count(*) from %1.sqlite_master where type = 'table' and name = :name")
                       .arg(schema),
                   {{QStringLiteral("name"), QString(name).remove(QLatin1Char('"'))}})
                .toLongLong() > 0;
        if (!present) {
            missing.append(&table);
        } else if (scalar(QStringLiteral("select exists (select 1 from %1.%2)").arg(schema, name)).toLongLong() != 0) {
            anyData = true;
            sheetsStored = sheetsStored || schema == QLatin1String("TestDb");
        }
    }
    if (!anyData)
        return;
    // Folders of older versions keep their sheets without the answers file, which is then made empty. Start-up
    // tells such a folder from one that lost the file by Test.DAT's user_version: it is set when the answers table
    // is made, so a mark and sheets without the table mean the answers were lost.
    const bool answersExpected =
        sheetsStored && scalar(QStringLiteral("PRAGMA TestDb.user_version")).toLongLong() >= AnswersBesideSheets;
    for (const TableFile* table : std::as_const(missing)) {
        if (table->addedLater && !answersExpected)
            continue;
        throw StoreError(QStringLiteral("Файл таблицы %1 отсутствует, пуст или не содержит таблицы, а другие файлы "
                                        "папки DB содержат данные. Восстановите этот файл из резервной копии.")
                             .arg(QDir::toNativeSeparators(dir.absoluteFilePath(QString::fromLatin1(table->file)))));
    }
}

void Database::disconnect()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_folder.clear();
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(handle());
}

sqlite3* Database::handle() const
{
    if (!m_db)
        throw StoreError(QStringLiteral("Database is not connected"));
    return m_db;
}

void Database::raise(int code) const
{
    // The connection's message describes its last failed call, with details such as the missing table's name.
    throw StoreError(QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code)),
                     m_db ? sqlite3_extended_errcode(m_db) : code);
}

int Database::exec(const QString& sql, const Params& params)
{
    Statement statement(*this, sql);
    statement.bindAll(params);
    while (statement.step()) {
    }
    return sqlite3_changes(handle());
}

QVariant Database::scalar(const QString& sql, const Params& params)
{
    Statement statement(*this, sql);
    statement.bindAll(params);
    return statement.step() ? statement.value(0) : QVariant();
}

qint64 Database::newKey(const QString& table, const QString& keyField, const QStringList& references)
{
    // Names come from the program's own constants, never from user input.
    QStringList maxima{QStringLiteral("(select max(%1) from %2)").arg(keyField, table)};
    for (const QString& reference : references) {
        const QString referringTable = reference.section(QLatin1Char('.'), 0, 0);
        const QString field = reference.section(QLatin1Char('.'), 1);
        maxima.append(QStringLiteral("(select max(%1) from %2)").arg(field, referringTable));
    }
    // SQLite's max() of several values is NULL when any of them is; coalesce each first.
    for (QString& max : maxima)
        max = QStringLiteral("coalesce(%1, 0)").arg(max);
    const qint64 top = scalar(QStringLiteral("select max(%1)").arg(maxima.join(QStringLiteral(", ")))).toLongLong();
    return top < 1 ? 1 : top + 1;
}

Transaction::Transaction(Database& db) : m_db(db)
{
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (const StoreError&) {
            // The transaction is already gone (SQLite rolls back on some errors by itself).
        }
    }
}

void Transaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

WriteBatch::WriteBatch(Database& db) : m_db(db)
{
    m_db.exec(QStringLiteral("SAVEPOINT koltra_batch"));
}

WriteBatch::~WriteBatch()
{
    try {
        m_db.exec(QStringLiteral("RELEASE koltra_batch"));
    } catch (const StoreError&) {
        // SQLite has already ended the transaction after a failure of its own.
    }
}
