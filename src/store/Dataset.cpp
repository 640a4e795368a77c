/*
 * Runs the SQL with the current parameters and copies every row into memory at open; navigation,
 * field reads, locate and bookmarks then work only on those rows. Each change of rows or position
 * goes through notify, which marks a pending change and emits `changed` at once unless controls
 * are disabled, in which case the last enableControls sends one summary. Writes pass through
 * setValueAt to the virtual writeValue, which throws unless a subclass overrides it.
 * runOnScopeExit lets guard destructors send notices without throwing, queuing them to the event
 * loop while an exception unwinds.
 */
#include "store/Dataset.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>

namespace {
// One handler for every dataset, held in a function-local static; setDeferredErrorHandler replaces
// it.
std::function<void(const QString&)>& deferredErrorHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

void reportLater(const QString& message)
{
    // With no application object there is no event loop to queue on, so the message is logged at
    // once.
    if (!QCoreApplication::instance()) {
        qWarning("%s", qPrintable(message));
        return;
    }
    // The handler is looked up when the queued call runs, not now, so one installed in between
    // still receives the message.
    QTimer::singleShot(0, QCoreApplication::instance(), [message] {
        if (deferredErrorHandler())
            deferredErrorHandler()(message);
        else
            qWarning("%s", qPrintable(message));
    });
}
} // namespace

Dataset::Dataset(Database& db, const QString& name, QObject* parent) : QObject(parent), m_db(db), m_name(name) {}

Dataset::~Dataset() = default;

void Dataset::setDeferredErrorHandler(std::function<void(const QString&)> handler)
{
    deferredErrorHandler() = std::move(handler);
}

void Dataset::setSql(const QString& sql)
{
    // Only a different text drops the prepared statement; the same text keeps it for the next
    // open.
    if (sql != m_sql)
        m_statement.reset();
    m_sql = sql;
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // Names match without case, so setParam("id") after setParam("ID") overwrites that entry
    // instead of adding a second one.
    for (auto& param : m_params) {
        if (param.first.compare(name, Qt::CaseInsensitive) == 0) {
            param.second = value;
            return;
        }
    }
    m_params.append({name, value});
}

QVariant Dataset::param(const QString& name) const
{
    for (const auto& param : m_params) {
        if (param.first.compare(name, Qt::CaseInsensitive) == 0)
            return param.second;
    }
    return {};
}

void Dataset::open()
{
    // Read everything first, so that a failed open leaves the dataset closed and unchanged for its views.
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    {
        // A statement prepared on an earlier connection carries another serial and is prepared
        // again on the current one.
        if (!m_statement || m_statement->serial() != m_db.serial())
            m_statement = std::make_unique<Statement>(m_db, m_sql);
        Statement& statement = *m_statement;
        // Reset when done, also on an error: a statement left on a row would keep its tables locked.
        const auto rewind = qScopeGuard([&statement] { statement.reset(); });
        // Old values are cleared first, so a parameter dropped by clearParams fails as unbound
        // rather than keeping its previous value.
        statement.clearBindings();
        statement.bindAll(m_params);
        const int columns = statement.columnCount();
        for (int c = 0; c < columns; ++c)
            fields.append(statement.columnName(c));
        while (statement.step()) {
            QVector<QVariant> row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(statement.value(c));
            rows.append(std::move(row));
        }
    }
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_open = true;
    m_current = 0;
    m_eof = false;
    // A new generation makes bookmarks without a key, taken before this open, do nothing in
    // gotoBookmark.
    ++m_generation;
    notify(Change::Content);
}

void Dataset::appendRowsInMemory(QVector<QVector<QVariant>> rows)
{
    if (rows.isEmpty())
        return;
    m_rows.append(std::move(rows));
    // Example: 3 rows plus 2 appended gives m_current 4, so recNo() reads 5.
    m_current = int(m_rows.size()) - 1;
    m_eof = false;
    ++m_generation;
    notify(Change::Content);
}

void Dataset::clearRowsInMemory()
{
    m_rows.clear();
    m_current = 0;
    m_eof = false;
    ++m_generation;
    notify(Change::Content);
}

void Dataset::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_rows.clear();
    m_fields.clear();
    m_current = 0;
    m_eof = false;
    ++m_generation;
    notify(Change::Content);
}

void Dataset::refresh(const QString& keyField)
{
    // The key is read before close, which empties the rows; the guard folds the close, open and
    // locate notices into one Content notice.
    const QVariant key = value(keyField);
    const ControlsOff quiet(*this);
    close();
    open();
    // When the key is gone, the cursor stays on the first row where open left it.
    if (key.isValid())
        locate(keyField, key);
}

void Dataset::setRecNo(int recNo)
{
    if (m_rows.isEmpty())
        return;
    // Out-of-range numbers are clamped: with 4 rows, setRecNo(9) gives index 3 and setRecNo(0)
    // index 0. eof is cleared even when the row is unchanged, which sends no notice.
    const int row = qBound(0, recNo - 1, int(m_rows.size()) - 1);
    m_eof = false;
    if (row != m_current) {
        m_current = row;
        notify(Change::Row);
    }
}

void Dataset::first()
{
    setRecNo(1);
}

void Dataset::next()
{
    if (m_rows.isEmpty())
        return;
    // On the last row, next only sets eof and sends no notice; the cursor stays on that row.
    if (m_current + 1 >= m_rows.size()) {
        m_eof = true;
        return;
    }
    ++m_current;
    notify(Change::Row);
}

int Dataset::fieldIndex(const QString& field) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int Dataset::requireField(const QString& field) const
{
    const int index = fieldIndex(field);
    // A closed dataset has no fields, so a missing field is an error only while open; closed, it
    // reads as an invalid value.
    if (index < 0 && m_open)
        throw StoreError(QStringLiteral("Field '%1' not found").arg(field));
    return index;
}

QVariant Dataset::value(const QString& field) const
{
    const int index = requireField(field);
    if (index < 0 || m_rows.isEmpty())
        return {};
    return m_rows.at(m_current).at(index);
}

qint64 Dataset::asInteger(const QString& field) const
{
    return value(field).toLongLong();
}

QString Dataset::asString(const QString& field) const
{
    const QVariant v = value(field);
    return v.isNull() ? QString() : v.toString();
}

bool Dataset::asBoolean(const QString& field) const
{
    return value(field).toLongLong() != 0;
}

double Dataset::asFloat(const QString& field) const
{
    return value(field).toDouble();
}

QByteArray Dataset::asBytes(const QString& field) const
{
    return value(field).toByteArray();
}

bool Dataset::isNull(const QString& field) const
{
    return value(field).isNull();
}

bool Dataset::locate(const QString& field, const QVariant& value)
{
    const int index = requireField(field);
    if (index < 0)
        return false;
    for (int row = 0; row < m_rows.size(); ++row) {
        const QVariant& cell = m_rows.at(row).at(index);
        // Null cells are skipped, so a null cell is never matched.
        if (!cell.isNull() && cell == value) {
            setRecNo(row + 1);
            return true;
        }
    }
    return false;
}

Dataset::Bookmark Dataset::bookmark() const
{
    // Row -1 marks a bookmark of an empty dataset; a key is stored only when a key field is set.
    Bookmark mark{m_rows.isEmpty() ? -1 : m_current, m_generation, QVariant()};
    if (!m_keyField.isEmpty() && !m_rows.isEmpty())
        mark.key = value(m_keyField);
    return mark;
}

void Dataset::gotoBookmark(const Bookmark& bookmark)
{
    // With a key the generation is ignored; if the key is no longer found, the cursor stays where
    // it is.
    if (bookmark.key.isValid() && !m_keyField.isEmpty()) {
        locate(m_keyField, bookmark.key);
        return;
    }
    if (bookmark.generation != m_generation || bookmark.row < 0)
        return;
    setRecNo(bookmark.row + 1);
}

void Dataset::setValue(const QString& field, const QVariant& value)
{
    if (m_rows.isEmpty())
        throw StoreError(QStringLiteral("%1: no current row to write").arg(m_name));
    const int column = fieldIndex(field);
    if (column < 0)
        throw StoreError(QStringLiteral("Field '%1' not found").arg(field));
    setValueAt(m_current, column, value);
}

void Dataset::setValueAt(int row, int column, const QVariant& value)
{
    if (!isWritable())
        throw StoreError(QStringLiteral("%1: cannot modify a read-only dataset").arg(m_name));
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_fields.size())
        throw StoreError(QStringLiteral("%1: no such row or field").arg(m_name));
    // writeValue stores first; if it throws, the row in memory and the views stay unchanged.
    m_rows[row][column] = writeValue(row, column, value);
    notify(Change::Value);
}

QVariant Dataset::writeValue(int, int, const QVariant&)
{
    throw StoreError(QStringLiteral("%1: cannot modify a read-only dataset").arg(m_name));
}

void Dataset::disableControls()
{
    ++m_disabled;
}

void Dataset::enableControls()
{
    // A call with the count already at zero does nothing; only the call that brings it to zero
    // sends the summary.
    if (m_disabled == 0 || --m_disabled > 0)
        return;
    sendPending();
}

void Dataset::sendPending()
{
    if (!m_pendingContent && !m_pendingValue && !m_pendingRow)
        return;
    if (m_deferNotices) {
        // Handlers run later, from the event loop, not while an error unwinds the stack.
        if (!m_flushPosted) {
            m_flushPosted = true;
            QMetaObject::invokeMethod(this, &Dataset::flushDeferred, Qt::QueuedConnection);
        }
        return;
    }
    // Pending changes collapse to the strongest, Content before Value before Row: a move and a
    // write together send one Value notice.
    const Change change = m_pendingContent ? Change::Content : (m_pendingValue ? Change::Value : Change::Row);
    m_pendingContent = m_pendingValue = m_pendingRow = false;
    emit changed(change);
}

void Dataset::flushDeferred()
{
    m_flushPosted = false;
    // If controls were disabled again before the flush ran, the pending notice waits for the
    // matching enableControls.
    if (m_disabled == 0)
        sendPending();
}

void Dataset::notify(Change change)
{
    switch (change) {
    case Change::Content:
        m_pendingContent = true;
        break;
    case Change::Value:
        m_pendingValue = true;
        break;
    case Change::Row:
        m_pendingRow = true;
        break;
    }
    if (m_disabled == 0)
        sendPending();
}

void Dataset::runOnScopeExit(int uncaughtAtStart, const std::function<void()>& step) noexcept
{
    // More uncaught exceptions than when the guard was built means this destructor runs during
    // unwinding.
    const bool unwinding = std::uncaught_exceptions() > uncaughtAtStart;
    const bool deferred = m_deferNotices;
    // An outer scope that already defers keeps deferring; the previous setting is restored
    // afterwards.
    m_deferNotices = deferred || unwinding;
    try {
        step();
    } catch (const std::exception& e) {
        // While unwinding, the error in flight is the one the user sees; otherwise this one is shown later.
        if (!unwinding)
            reportLater(QString::fromUtf8(e.what()));
    } catch (...) {
    }
    m_deferNotices = deferred;
}
