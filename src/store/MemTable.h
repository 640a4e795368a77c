#pragma once

#include "store/Dataset.h"

#include <QHash>

#include <exception>
#include <memory>

// A window's own table in the store's in-memory database "Memory": made from a field list with named one-field
// orders (indexes, kept as orders of reading rather than B-trees), filled by appending rows, read and written through
// the Dataset cursor, and dropped again.
// Every row carries a hidden key (field RowKey), by which writes reach the table and bookmarks find their row
// after a re-read. The rows are ordered by the active index, then by the order of appending.
class MemTable : public Dataset
{
    Q_OBJECT
public:
    enum class FieldType
    {
        Integer,
        Float,
        Text,
        Boolean
    };
    struct Field
    {
        QString name;
        FieldType type = FieldType::Integer;
    };
    struct Index
    {
        QString name;
        QString field;
        bool descending = false;
    };

    static inline const QString RowKey = QStringLiteral("RowKey");

    // `tableName` must be unique among the in-memory tables that exist at the same time.
    MemTable(Database& db, const QString& tableName, QVector<Field> fields, QVector<Index> indexes = {},
             QObject* parent = nullptr);
    ~MemTable() override; // drops the table if it still exists

    // Makes the empty table with its indexes and opens it in the order of appending.
    void create();
    // Closes and removes the table; nothing happens when it does not exist.
    void drop();
    bool exists() const { return m_exists; }

    // Appends a row with the given fields (the others are NULL) and makes it the current row.
    void append(const Params& values);
    // Appends many rows with one statement and one re-read; each row gives the values of `fields` in order. The
    // last row appended becomes the current row.
    void appendRows(const QStringList& fields, const QVector<QVector<QVariant>>& rows);
    // Writes some fields of every row at once: values[k][i] into field columns[k] of row i (in the present order),
    // one statement per row and one notice in all.
    void setColumns(const QVector<int>& columns, const QVector<QVector<QVariant>>& values);
    // Writes the same values into the given fields of every row, with one statement; the current row stays.
    void setInAllRows(const Params& values);
    // Removes every row.
    void emptyTable();

    // Orders the rows by the named index; an empty name restores the order of appending. The current row stays
    // current.
    void setIndexName(const QString& indexName);
    const QString& indexName() const { return m_indexName; }

    bool isWritable() const override { return m_exists; }

    // Reads the rows again after such a statement; the current row stays current.
    void reread();

protected:
    QVariant writeValue(int row, int column, const QVariant& value) override;

private:
    const Field& requireField(const QString& name) const;
    QString qualifiedName() const;
    QString orderClause() const;
    // The prepared UPDATE of the given fields (field-list columns) of one row, by its key as the last parameter.
    Statement& updateStatement(const QVector<int>& columns);

    QVector<Field> m_fieldList;
    QVector<Index> m_indexes;
    QString m_indexName;
    bool m_exists = false;
    // One prepared UPDATE per set of written fields: the results write fields many thousand times.
    QHash<QVector<int>, std::shared_ptr<Statement>> m_updates;
    // The last statement that appended rows, and the fields it takes.
    std::shared_ptr<Statement> m_insert;
    QStringList m_insertFields;
};

// Drops an in-memory table when the scope ends, also on an error.
class DropOnExit
{
public:
    explicit DropOnExit(MemTable& table) : m_table(table) {}
    ~DropOnExit()
    {
        m_table.runOnScopeExit(m_uncaught, [this] { m_table.drop(); });
    }
    DropOnExit(const DropOnExit&) = delete;
    DropOnExit& operator=(const DropOnExit&) = delete;

private:
    MemTable& m_table;
    int m_uncaught = std::uncaught_exceptions();
};
