#pragma once

#include <QString>

#include <stdexcept>

// An error of the table store, carrying the store's own message and, when SQLite raised it, SQLite's extended result
// code (0 otherwise). It is not caught where it arises: the command that raised it is abandoned and the
// application's general error display shows the message, with what the code says the user can do.
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
    {
    }
    const QString& message() const { return m_message; }
    int code() const { return m_code; }

private:
    QString m_message;
    int m_code;
};

// A row that a write relies on is gone: another copy of the program on the same folder removed it (or the row to
// change). Nothing was written; the user is told and the lists are read again.
class RecordGone : public StoreError
{
public:
    using StoreError::StoreError;
};
