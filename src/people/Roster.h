#pragma once

#include "people/PeopleRecords.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <stdexcept>

// A group's list of members as a file: read from a CSV or .xlsx file made by hand or by a spreadsheet program, row by
// row with what is wrong on each row, and written so that a corrected list can be read back.
namespace Roster {

// Bounds well above a class list, so that a file that is no list is refused before it fills the memory or the window.
constexpr qint64 MaxFileBytes = 5 * 1024 * 1024;
constexpr int MaxRows = 1000;
// Columns beyond this one are never looked at: a list has six.
constexpr int MaxColumns = 64;
// The lengths the member dialog allows.
constexpr int FioLimit = 200;
constexpr int CommentsLimit = 150;

// Column titles, as the export writes them.
inline const QString NumberTitle = QStringLiteral("№");
inline const QString FioTitle = QStringLiteral("Ф.И.О.");
inline const QString MemberTitle = QStringLiteral("Участник");
inline const QString ExpertTitle = QStringLiteral("Эксперт");
inline const QString CommentsTitle = QStringLiteral("Комментарии");

// A file that is not a list at all, or a list that cannot be written: its message says why, in Russian.
class RosterError : public std::runtime_error
{
public:
    explicit RosterError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// One line of a CSV file (a quoted line break continues it) or one row of a sheet.
struct Record
{
    int line = 0; // where it starts in the file, from 1
    QStringList cells;
};

// Text of a CSV file: UTF-8 (with or without its mark) when the bytes are valid UTF-8, UTF-16 with its mark,
// otherwise code page 1251. Raises RosterError for a file that holds no text.
QString decodeText(const QByteArray& bytes);
// The separator of the first lines: ';', ',' or tab, the one that every line of the sample has (';' when none).
QChar detectSeparator(const QString& text);
// Splits CSV text into records: quoted fields may hold separators, doubled quotes and line breaks.
QVector<Record> splitCsv(const QString& text, QChar separator);
// The records of a file, CSV or .xlsx (by its content, whatever its name). Raises RosterError.
QVector<Record> readRecords(const QString& path);

struct Row
{
    int line = 0;
    PeopleRecords::Member member; // numberInList 0: the row has no usable number
    QString numberText;           // the number as written
    bool memberUnclear = false;   // the flag's cell holds no yes or no
    bool expertUnclear = false;
    QStringList problems;         // a row with problems is not imported
    bool isGood() const { return problems.isEmpty(); }
};

// Rows of a list for a group whose members have the `taken` numbers. The first record holds column titles when any
// of its cells is one; otherwise the first column holds the names. Blank records are left out. Without a number,
// a row gets the next number after the group's and the file's highest; without flag columns a member takes part and
// is no expert. Raises RosterError for titles without a name column or for more than MaxRows rows.
QVector<Row> rowsOf(const QVector<Record>& records, const QSet<qint32>& taken);

struct List
{
    QVector<Record> records; // to check the rows again when the group's numbers change
    QVector<Row> rows;
};
// Reads the list in a file; the message of RosterError names the file.
List readFile(const QString& path, const QSet<qint32>& taken);
QVector<PeopleRecords::Member> goodMembers(const QVector<Row>& rows);

// Writes the members with a title row: .xlsx when the name ends so, otherwise CSV in UTF-8 with its mark and ';'.
// Raises RosterError (CSV) or ExcelError (.xlsx) naming the file when it cannot be written.
void writeFile(const QString& path, const QVector<PeopleRecords::Member>& members);
QByteArray csvBytes(const QVector<PeopleRecords::Member>& members);

} // namespace Roster
