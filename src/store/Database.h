#pragma once

#include "store/StoreError.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <utility>

class QDir;
struct sqlite3;
struct sqlite3_stmt;

// Named parameters of a statement, written ":Name" in the SQL text. Values are bound, never pasted into the text.
using Params = QVector<std::pair<QString, QVariant>>;

class Database;

// One prepared statement; finalised when it goes out of scope, also on an error.
class Statement
{
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binding is exact: a name the statement lacks is an error, and stepping with a parameter left unbound is one
    // too. Names match without regard to case, as parameter names do in the rest of the program.
    void bind(const QString& name, const QVariant& value);
    void bindAll(const Params& params);
    // Binds the parameter at `position` (1 for the first in the text): for statements run many times in a loop.
    void bindAt(int position, const QVariant& value);
    bool step(); // true while a row is available
    // Back to before the first step, bindings kept, so that the statement can run again with new values.
    void reset();
    // Forgets every bound value: each parameter must be bound again before the next step.
    void clearBindings();
    // The connection the statement was prepared on (Database::serial()).
    quint64 serial() const { return m_serial; }
    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;

private:
    void bindIndex(int index, const QVariant& value);
    void checkAllBound();

    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QVector<bool> m_bound; // by parameter index; entry 0 unused
    bool m_checked = false;
    quint64 m_serial = 0;
};

// The one connection to the store: the five table files of the database folder attached to one SQLite connection,
// plus the in-memory database "Memory" that windows use for their temporary tables.
class Database
{
public:
    static constexpr int LockRetries = 15;
    static constexpr int LockWaitMs = 100;

    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the table files of `folder` (which must exist). A missing, empty or table-less file is given its empty
    // table only while the folder holds no data at all (a new installation); once any table has rows, such a file is
    // a damaged store and the connection fails with a message naming it, so that nothing is built on lost data. The
    // answers file (Pairs.DAT), which folders of older versions lack, is made empty beside their data.
    void connect(const QString& folder);
    void disconnect();
    bool isConnected() const { return m_db != nullptr; }
    const QString& folder() const { return m_folder; }

    // Runs a statement that returns no rows; returns the number of rows changed.
    int exec(const QString& sql, const Params& params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    // A new key for `table`: positive, unique in the whole table and above every key that `references` (other tables'
    // columns, "TABLE.Field") still hold, so that a new row never adopts rows left behind by a removed one. Call
    // inside the writing transaction.
    qint64 newKey(const QString& table, const QString& keyField, const QStringList& references = {});

    sqlite3* handle() const;
    qint64 lastInsertRowId() const;
    // Changes with every connection made, so that statements kept for later can tell they belong to an old one.
    quint64 serial() const { return m_serial; }
    // Throws the store's own message for a failed call that returned `code`.
    [[noreturn]] void raise(int code) const;

private:
    void refuseLostTables(const QDir& dir);

    sqlite3* m_db = nullptr;
    QString m_folder;
    quint64 m_serial = 0;
};

// Writes that belong together: BEGIN IMMEDIATE on construction, ROLLBACK on destruction unless committed.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

// Many small writes to in-memory tables as one transaction, for speed: a savepoint that is released when the scope
// ends, also on an error, so that what was written by then stays. The table files read inside keep their shared
// lock only as long as the scope.
class WriteBatch
{
public:
    explicit WriteBatch(Database& db);
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

private:
    Database& m_db;
};
