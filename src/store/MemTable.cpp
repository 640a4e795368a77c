#include "store/MemTable.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace {

QString sqlType(MemTable::FieldType type)
{
    switch (type) {
    case MemTable::FieldType::Integer:
    case MemTable::FieldType::Boolean:
        return QStringLiteral("INTEGER");
    case MemTable::FieldType::Float:
        return QStringLiteral("REAL");
    case MemTable::FieldType::Text:
        return QStringLiteral("TEXT COLLATE RU");
    }
    return {};
}

// Values as the table holds them, so that rows kept in memory read as rows read back: booleans as 0 and 1, like the
// table files' flags, numbers and texts in their field's type.
QVariant storedValue(MemTable::FieldType type, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return value;
    switch (type) {
    case MemTable::FieldType::Boolean:
        return QVariant(qint64(value.toBool() ? 1 : 0));
    case MemTable::FieldType::Integer: {
        // As the INTEGER column keeps them: a text that is no whole number, or a fraction, stays what it is (a
        // damaged stored score must show as stored, not as 0).
        if (value.typeId() == QMetaType::Double) {
            const double number = value.toDouble();
            return number == std::trunc(number) ? QVariant(qint64(number)) : value;
        }
        bool whole = false;
        const qint64 number = value.toLongLong(&whole);
        return whole ? QVariant(number) : value;
    }
    case MemTable::FieldType::Float:
        return value.canConvert<double>() ? QVariant(value.toDouble()) : value;
    case MemTable::FieldType::Text:
        return QVariant(value.toString());
    }
    return value;
}

} // namespace

MemTable::MemTable(Database& db, const QString& tableName, QVector<Field> fields, QVector<Index> indexes,
                   QObject* parent)
    : Dataset(db, tableName, parent), m_fieldList(std::move(fields)), m_indexes(std::move(indexes))
{
    setKeyField(RowKey);
}

MemTable::~MemTable()
{
    try {
        drop();
    } catch (...) {
        // The connection may already be gone at shutdown, and the in-memory database with it.
    }
}

QString MemTable::qualifiedName() const
{
    return QStringLiteral("Memory.%1").arg(name());
}

void MemTable::create()
{
    if (m_exists)
        drop();
    QStringList columns{RowKey + QStringLiteral(" INTEGER PRIMARY KEY")};
    for (const Field& field : m_fieldList)
        columns.append(field.name + QLatin1Char(' ') + sqlType(field.type));
    database().exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(qualifiedName(), columns.join(QStringLiteral(", "))));
    m_exists = true;
    // The named orders are ORDER BY clauses, not B-trees: these tables hold a few hundred rows at most, so sorting
    // them when read costs nothing, while an index would have to follow every one of the many writes.
    m_indexName.clear();
    reread();
}

void MemTable::drop()
{
    if (!m_exists)
        return;
    m_updates.clear(); // statements on the table must go before it
    m_insert.reset();
    releaseStatement();
    close();
    m_exists = false;
    database().exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(qualifiedName()));
}

QString MemTable::orderClause() const
{
    for (const Index& index : m_indexes) {
        if (index.name.compare(m_indexName, Qt::CaseInsensitive) == 0)
            return QStringLiteral(" ORDER BY %1%2, %3")
                .arg(index.field, index.descending ? QStringLiteral(" DESC") : QString(), RowKey);
    }
    return QStringLiteral(" ORDER BY ") + RowKey;
}

void MemTable::reread()
{
    QStringList names{RowKey};
    for (const Field& field : m_fieldList)
        names.append(field.name);
    setSql(QStringLiteral("SELECT %1 FROM %2%3").arg(names.join(QStringLiteral(", ")), qualifiedName(), orderClause()));
    const Bookmark position = bookmark();
    const ControlsOff quiet(*this); // one notice for the whole re-read
    open();
    if (position.key.isValid())
        gotoBookmark(position);
}

const MemTable::Field& MemTable::requireField(const QString& name) const
{
    const auto field = std::find_if(m_fieldList.cbegin(), m_fieldList.cend(),
                                    [&name](const Field& f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (field == m_fieldList.cend())
        throw StoreError(QStringLiteral("Field '%1' not found").arg(name));
    return *field;
}

void MemTable::append(const Params& values)
{
    if (!m_exists)
        throw StoreError(QStringLiteral("Table %1 does not exist").arg(name()));
    QStringList names;
    QStringList placeholders;
    Params bound;
    for (const auto& [name, value] : values) {
        const Field& field = requireField(name);
        names.append(field.name);
        placeholders.append(QLatin1Char(':') + field.name);
        bound.append({field.name, storedValue(field.type, value)});
    }
    const QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qualifiedName())
                                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                              .arg(qualifiedName(), names.join(QStringLiteral(", ")),
                                                   placeholders.join(QStringLiteral(", ")));
    database().exec(sql, bound);
    const qint64 key = database().lastInsertRowId();
    const ControlsOff quiet(*this);
    reread();
    locate(RowKey, key);
}

void MemTable::appendRows(const QStringList& fields, const QVector<QVector<QVariant>>& rows)
{
    if (!m_exists)
        throw StoreError(QStringLiteral("Table %1 does not exist").arg(name()));
    if (fields.isEmpty())
        throw StoreError(QStringLiteral("%1: no fields to append").arg(name()));
    QVector<const Field*> targets;
    QStringList names;
    QStringList placeholders;
    for (const QString& fieldName : fields) {
        const Field& field = requireField(fieldName);
        targets.append(&field);
        names.append(field.name);
        placeholders.append(QStringLiteral(":p%1").arg(targets.size()));
    }
    const ControlsOff quiet(*this);
    if (rows.isEmpty())
        return;
    if (!m_insert || m_insertFields != names || m_insert->serial() != database().serial()) {
        m_insert.reset();
        m_insert = std::make_shared<Statement>(database(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                               .arg(qualifiedName(), names.join(QStringLiteral(", ")),
                                                                    placeholders.join(QStringLiteral(", "))));
        m_insertFields = names;
    }
    Statement& insert = *m_insert;
    // In the order of appending, new rows come last: they join the rows in memory as stored. In an index order the
    // table is read again.
    const bool inMemory = m_indexName.isEmpty() && isOpen();
    QVector<int> columnOf;
    for (const Field* target : targets)
        columnOf.append(fieldIndex(target->name));
    QVector<QVector<QVariant>> stored;
    // Should a row fail, the rows stored before it are read from the table, so that memory and table agree.
    auto reReadOnError = qScopeGuard([this] {
        try {
            reread();
        } catch (...) {
            close(); // nothing better while an error is already on its way
        }
    });
    for (const QVector<QVariant>& row : rows) {
        if (row.size() != targets.size())
            throw StoreError(
                QStringLiteral("%1: a row of %2 values for %3 fields").arg(name()).arg(row.size()).arg(targets.size()));
        insert.reset();
        QVector<QVariant> full(inMemory ? m_fieldList.size() + 1 : 0);
        for (int i = 0; i < targets.size(); ++i) {
            const QVariant value = storedValue(targets.at(i)->type, row.at(i));
            insert.bindAt(i + 1, value);
            if (inMemory)
                full[columnOf.at(i)] = value;
        }
        while (insert.step()) {
        }
        if (inMemory) {
            full[0] = database().lastInsertRowId();
            stored.append(std::move(full));
        }
    }
    insert.reset();
    reReadOnError.dismiss();
    if (inMemory) {
        appendRowsInMemory(std::move(stored));
        return;
    }
    const qint64 key = database().lastInsertRowId();
    reread();
    locate(RowKey, key);
}

void MemTable::setInAllRows(const Params& values)
{
    if (!m_exists)
        throw StoreError(QStringLiteral("Table %1 does not exist").arg(name()));
    QStringList assignments;
    Params bound;
    for (const auto& [name, value] : values) {
        const Field& field = requireField(name);
        assignments.append(QStringLiteral("%1 = :%1").arg(field.name));
        bound.append({field.name, storedValue(field.type, value)});
    }
    if (assignments.isEmpty())
        return;
    database().exec(QStringLiteral("UPDATE %1 SET %2").arg(qualifiedName(), assignments.join(QStringLiteral(", "))),
                    bound);
    reread();
}

void MemTable::emptyTable()
{
    if (!m_exists)
        throw StoreError(QStringLiteral("Table %1 does not exist").arg(name()));
    // The rows in memory are the table's: an open table without rows has nothing to remove, and once removed there
    // is nothing to read back.
    if (isOpen() && isEmpty())
        return;
    database().exec(QStringLiteral("DELETE FROM %1").arg(qualifiedName()));
    if (isOpen())
        clearRowsInMemory();
    else
        reread();
}

void MemTable::setIndexName(const QString& indexName)
{
    if (!indexName.isEmpty() && std::none_of(m_indexes.cbegin(), m_indexes.cend(), [&](const Index& index) {
            return index.name.compare(indexName, Qt::CaseInsensitive) == 0;
        }))
        throw StoreError(QStringLiteral("Index '%1' not found").arg(indexName));
    m_indexName = indexName;
    if (m_exists)
        reread();
}

Statement& MemTable::updateStatement(const QVector<int>& columns)
{
    // Column 0 is the hidden key, the others follow the field list.
    QStringList assignments;
    for (int k = 0; k < columns.size(); ++k) {
        const int column = columns.at(k);
        if (column <= 0 || column > m_fieldList.size())
            throw StoreError(
                QStringLiteral("%1: no field %2 to write (the row key cannot be changed)").arg(name()).arg(column));
        assignments.append(QStringLiteral("%1 = ?%2").arg(m_fieldList.at(column - 1).name).arg(k + 1));
    }
    std::shared_ptr<Statement>& update = m_updates[columns];
    if (!update || update->serial() != database().serial()) {
        update = std::make_shared<Statement>(database(),
                                             QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4")
                                                 .arg(qualifiedName(), assignments.join(QStringLiteral(", ")), RowKey)
                                                 .arg(columns.size() + 1));
    }
    return *update;
}

QVariant MemTable::writeValue(int row, int column, const QVariant& value)
{
    Statement& update = updateStatement({column});
    const QVariant stored = storedValue(m_fieldList.at(column - 1).type, value);
    update.reset();
    update.bindAt(1, stored);
    update.bindAt(2, valueAt(row, 0));
    while (update.step()) {
    }
    return stored;
}

void MemTable::setColumns(const QVector<int>& columns, const QVector<QVector<QVariant>>& values)
{
    if (!m_exists)
        throw StoreError(QStringLiteral("Table %1 does not exist").arg(name()));
    if (columns.isEmpty())
        return;
    const int count = recordCount();
    if (values.size() != columns.size() ||
        std::any_of(values.cbegin(), values.cend(), [count](const QVector<QVariant>& v) { return v.size() != count; }))
        throw StoreError(QStringLiteral("%1: the values do not match the %2 rows").arg(name()).arg(count));
    Statement& update = updateStatement(columns);
    QVector<QVariant> stored(columns.size());
    for (int row = 0; row < count; ++row) {
        update.reset();
        for (int k = 0; k < columns.size(); ++k) {
            stored[k] = storedValue(m_fieldList.at(columns.at(k) - 1).type, values.at(k).at(row));
            update.bindAt(k + 1, stored.at(k));
        }
        update.bindAt(int(columns.size()) + 1, valueAt(row, 0));
        while (update.step()) {
        }
        // Only a row the table took is changed in memory too.
        for (int k = 0; k < columns.size(); ++k)
            storeInRow(row, columns.at(k), stored.at(k));
    }
    update.reset();
    notifyWritten();
}
