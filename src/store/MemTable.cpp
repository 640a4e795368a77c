#include "store/MemTable.h"

#include <algorithm>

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

// Booleans are kept as 0 and 1, like the table files' flags.
QVariant storedValue(MemTable::FieldType type, const QVariant& value)
{
    if (type == MemTable::FieldType::Boolean && value.isValid() && !value.isNull())
        return QVariant(qint64(value.toBool() ? 1 : 0));
    return value;
}

} // namespace

MemTable::MemTable(Database& db, const QString& tableName, QVector<Field> fields, QVector<Index> indexes,
                   QObject* parent)
    : Dataset(db, tableName, parent), m_fieldList(std::move(fields)),
      m_indexes(std::move(indexes))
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
    for (const Index& index : m_indexes) {
        // Index names are shared by all tables of a database: each is prefixed with its table's name.
        database().exec(QStringLiteral("CREATE INDEX Memory.%1_%2 ON %1 (%3%4)")
                            .arg(name(), index.name, index.field,
                                 index.descending ? QStringLiteral(" DESC") : QString()));
    }
    m_indexName.clear();
    reread();
}

void MemTable::drop()
{
    if (!m_exists)
        return;
    m_updates.clear(); // statements on the table must go before it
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
    const auto field = std::find_if(m_fieldList.cbegin(), m_fieldList.cend(), [&name](const Field& f) {
        return f.name.compare(name, Qt::CaseInsensitive) == 0;
    });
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
    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qualifiedName())
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(qualifiedName(), names.join(QStringLiteral(", ")),
                                       placeholders.join(QStringLiteral(", ")));
    database().exec(sql, bound);
    const qint64 key = database().scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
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
    {
        Statement insert(database(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                         .arg(qualifiedName(), names.join(QStringLiteral(", ")),
                                              placeholders.join(QStringLiteral(", "))));
        for (const QVector<QVariant>& row : rows) {
            if (row.size() != targets.size())
                throw StoreError(QStringLiteral("%1: a row of %2 values for %3 fields")
                                     .arg(name())
                                     .arg(row.size())
                                     .arg(targets.size()));
            insert.reset();
            for (int i = 0; i < targets.size(); ++i)
                insert.bindAt(i + 1, storedValue(targets.at(i)->type, row.at(i)));
            while (insert.step()) {
            }
        }
    }
    const qint64 key = database().scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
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
    database().exec(QStringLiteral("DELETE FROM %1").arg(qualifiedName()));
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

QVariant MemTable::writeValue(int row, int column, const QVariant& value)
{
    // Column 0 is the hidden key, the others follow the field list.
    if (column == 0)
        throw StoreError(QStringLiteral("%1: the row key cannot be changed").arg(name()));
    const Field& field = m_fieldList.at(column - 1);
    std::shared_ptr<Statement>& update = m_updates[column];
    if (!update) {
        update = std::make_shared<Statement>(
            database(), QStringLiteral("UPDATE %1 SET %2 = :value WHERE %3 = :key").arg(qualifiedName(), field.name, RowKey));
    }
    const QVariant stored = storedValue(field.type, value);
    update->reset();
    update->bindAt(1, stored);
    update->bindAt(2, valueAt(row, 0));
    while (update->step()) {
    }
    return stored;
}
