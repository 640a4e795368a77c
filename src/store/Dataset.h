#pragma once

#include "store/Database.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <exception>
#include <functional>
#include <memory>

// A query or table with a cursor: SQL text with named parameters, whose rows are read into memory on open.
// Views bound to it follow one notice, `changed`, sent whenever its current row or its content changes; while
// controls are disabled the notices are held back and one summary notice is sent when they are enabled again.
// A dataset that can be written (an in-memory table) takes new values for the fields of its current row.
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class Change
    {
        Row,     // another row is current
        Content, // the rows were read anew (or the dataset was closed)
        Value    // fields were written: the same rows in the same order, maybe another current row
    };
    // A remembered position. With a key field it is the row of that key, also after the rows were read anew;
    // otherwise it is valid for the rows read by the open it was taken in.
    struct Bookmark
    {
        int row = -1;
        quint64 generation = 0;
        QVariant key;
    };

    Dataset(Database& db, const QString& name, QObject* parent = nullptr);
    ~Dataset() override;

    // Where an error of a change handler goes when it cannot be thrown: from a guard's destructor. The handler is
    // called from the event loop; without one the message is only logged.
    static void setDeferredErrorHandler(std::function<void(const QString&)> handler);

    const QString& name() const { return m_name; }
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    void clearParams() { m_params.clear(); } // for a free query that runs one statement after another
    QVariant param(const QString& name) const;

    void open();
    void close();
    bool isOpen() const { return m_open; }
    // Re-runs the statement and returns to the row whose `keyField` held the same value, or to the first row.
    void refresh(const QString& keyField);

    bool isEmpty() const { return m_rows.isEmpty(); }
    int recordCount() const { return int(m_rows.size()); }
    int recNo() const { return m_rows.isEmpty() ? 0 : m_current + 1; } // 1 for the first row
    void setRecNo(int recNo);
    void first();
    void next();
    bool eof() const { return m_rows.isEmpty() || m_eof; }

    const QStringList& fieldNames() const { return m_fields; }
    int fieldIndex(const QString& field) const; // -1 when there is no such field
    // Fields of the current row; an empty or closed dataset reads 0, false and the empty text.
    QVariant value(const QString& field) const;
    qint64 asInteger(const QString& field) const;
    QString asString(const QString& field) const;
    bool asBoolean(const QString& field) const;
    double asFloat(const QString& field) const;
    QByteArray asBytes(const QString& field) const;
    bool isNull(const QString& field) const;
    QVariant valueAt(int row, int column) const { return m_rows.at(row).at(column); }

    // Moves to the first row whose `field` equals `value`; the cursor stays put when there is none.
    bool locate(const QString& field, const QVariant& value);
    // The field whose value identifies a row for bookmarks; none by default.
    void setKeyField(const QString& field) { m_keyField = field; }
    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark& bookmark);

    // Writing the current row's field through to the store; a dataset that cannot be written raises an error.
    virtual bool isWritable() const { return false; }
    void setValue(const QString& field, const QVariant& value);
    void setValueAt(int row, int column, const QVariant& value); // any row, without moving the cursor

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // For the guards' destructors, which no exception may leave: runs `step` (which may send notices); while an
    // error unwinds the stack, its notices are deferred to the event loop instead of running handlers now, and an
    // error raised by a handler otherwise goes to the deferred error handler.
    void runOnScopeExit(int uncaughtAtStart, const std::function<void()>& step) noexcept;

signals:
    void changed(Dataset::Change change);

protected:
    // Stores one field of one row and returns the value as stored; the caller then updates the row in memory.
    virtual QVariant writeValue(int row, int column, const QVariant& value);
    Database& database() const { return m_db; }
    // The statement is prepared once and kept for the next open of the same text; this lets it go.
    void releaseStatement() { m_statement.reset(); }
    // For writes of many fields at once: the row in memory takes a value already stored, and one notice follows.
    void storeInRow(int row, int column, const QVariant& stored) { m_rows[row][column] = stored; }
    void notifyWritten() { notify(Change::Value); }
    // For rows just stored at the end of the present order: they join the rows in memory without reading all again.
    // The last of them becomes the current row.
    void appendRowsInMemory(QVector<QVector<QVariant>> rows);
    // For a table just emptied by a statement: no rows are left to read.
    void clearRowsInMemory();

private:
    int requireField(const QString& field) const;
    void notify(Change change);
    void sendPending();
    void flushDeferred();

    Database& m_db;
    QString m_name;
    QString m_sql;
    std::unique_ptr<Statement> m_statement;
    Params m_params;
    bool m_open = false;
    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
    int m_current = 0;
    bool m_eof = false;
    quint64 m_generation = 0;
    int m_disabled = 0;
    bool m_pendingRow = false;
    bool m_pendingContent = false;
    bool m_pendingValue = false;
    bool m_deferNotices = false;
    bool m_flushPosted = false;
    QString m_keyField;
};

// Holds the bound views of a dataset still for a scope; one summary notice follows when it ends.
class ControlsOff
{
public:
    explicit ControlsOff(Dataset& dataset) : m_dataset(dataset) { m_dataset.disableControls(); }
    ~ControlsOff()
    {
        m_dataset.runOnScopeExit(m_uncaught, [this] { m_dataset.enableControls(); });
    }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

private:
    Dataset& m_dataset;
    int m_uncaught = std::uncaught_exceptions();
};

// Closes a dataset when the scope ends, also on an error: for tables open only while one command runs.
class CloseOnExit
{
public:
    explicit CloseOnExit(Dataset& dataset) : m_dataset(dataset) {}
    ~CloseOnExit()
    {
        m_dataset.runOnScopeExit(m_uncaught, [this] { m_dataset.close(); });
    }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    Dataset& m_dataset;
    int m_uncaught = std::uncaught_exceptions();
};

// Walking a shared dataset: the position is remembered and the bound views are held still while it is walked;
// both are restored when the guard goes out of scope, also when the walk ends with an error.
class WalkGuard
{
public:
    explicit WalkGuard(Dataset& dataset) : m_dataset(dataset), m_bookmark(dataset.bookmark())
    {
        m_dataset.disableControls();
    }
    ~WalkGuard()
    {
        m_dataset.runOnScopeExit(m_uncaught, [this] {
            try {
                if (m_restorePosition)
                    m_dataset.gotoBookmark(m_bookmark);
            } catch (...) {
                m_dataset.enableControls();
                throw;
            }
            m_dataset.enableControls();
        });
    }
    WalkGuard(const WalkGuard&) = delete;
    WalkGuard& operator=(const WalkGuard&) = delete;

    // For a walk whose purpose is to move the selection: leave the cursor where the walk ends.
    void keepPosition() { m_restorePosition = false; }
    const Dataset::Bookmark& bookmark() const { return m_bookmark; }

private:
    Dataset& m_dataset;
    Dataset::Bookmark m_bookmark;
    bool m_restorePosition = true;
    int m_uncaught = std::uncaught_exceptions();
};
