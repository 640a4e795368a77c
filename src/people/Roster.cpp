/*
 * Reads a member list from an xlsx workbook or a delimited text file, turns its records into
 * checked rows, and writes a list back as xlsx or CSV. readFile runs readRecords, which picks the
 * format by the file's leading bytes, decodes text and splits it at the detected separator. It
 * then runs rowsOf, which finds the header, reads each field, notes every problem on its row and
 * numbers the unnumbered good rows. goodMembers keeps the rows without problems. writeFile picks
 * xlsx by extension and otherwise writes csvBytes through QSaveFile.
 */
#include "people/Roster.h"

#include "platform/Cp1251.h"
#include "platform/XlsxPackage.h"
#include "platform/XlsxWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace Roster {

namespace {

// The columns a list can have; each is found by its title in the first record.
enum class Field
{
    Number,
    Fio,
    Member,
    Expert,
    Comments
};

// A title as people write it: case, "ё", dots and spaces do not matter ("Ф. И. О.", "фио", "№ по списку").
std::optional<Field> titleField(const QString& title)
{
    // Only letters, digits and the numero sign are kept, with ё folded to е, so "Ф. И. О." becomes
    // "фио".
    QString key;
    for (const QChar ch : title.toLower()) {
        if (ch.isLetterOrNumber() || ch == QChar(0x2116))
            key += ch == QChar(0x0451) ? QChar(0x0435) : ch;
    }
    static const QHash<QString, Field> titles{
        {QStringLiteral("№"), Field::Number},
        {QStringLiteral("№посписку"), Field::Number},
        {QStringLiteral("номер"), Field::Number},
        {QStringLiteral("номерпосписку"), Field::Number},
        {QStringLiteral("фио"), Field::Fio},
        {QStringLiteral("фамилияимяотчество"), Field::Fio},
        {QStringLiteral("участник"), Field::Member},
        {QStringLiteral("участиевтестировании"), Field::Member},
        {QStringLiteral("эксперт"), Field::Expert},
        {QStringLiteral("комментарии"), Field::Comments},
        {QStringLiteral("комментарий"), Field::Comments},
    };
    // An unknown title gives none, and that column is ignored.
    const auto found = titles.constFind(key);
    if (found == titles.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<bool> flagValue(const QString& text)
{
    // Compared after trimming and lowering the case; both the Latin x and the Cyrillic х count as
    // yes.
    static const QStringList yes{QStringLiteral("1"),     QStringLiteral("да"), QStringLiteral("+"),
                                 QStringLiteral("x"),     QStringLiteral("х"),  QStringLiteral("true"),
                                 QStringLiteral("истина")};
    // An empty cell is a no, since QString() compares equal to an empty trimmed text.
    static const QStringList no{QStringLiteral("0"), QStringLiteral("нет"),   QString(),
                                QStringLiteral("-"), QStringLiteral("false"), QStringLiteral("ложь")};
    const QString value = text.trimmed().toLower();
    if (yes.contains(value))
        return true;
    if (no.contains(value))
        return false;
    return std::nullopt;
}

// A whole number from 1 to LastNumber, written with digits alone.
std::optional<qint32> numberValue(const QString& text)
{
    // More than nine digits are refused before toInt, so the value always fits a qint32. Leading
    // zeros pass: "007" gives 7.
    if (text.isEmpty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; }))
        return std::nullopt;
    const qint32 number = text.toInt();
    if (number < PeopleRecords::FirstNumber || number > PeopleRecords::LastNumber)
        return std::nullopt;
    return number;
}

// Characters as the user counts them, as the member dialog limits them.
int characters(const QString& text)
{
    // Counts code points, so a character outside the BMP counts once although it takes two UTF-16
    // units.
    return int(text.toUcs4().size());
}

// A cell's text quoted in a problem, short enough for the list of problems.
QString shown(const QString& text)
{
    constexpr int Limit = 20;
    // A 25-character text shows its first 20 characters and an ellipsis, inside guillemets.
    return QStringLiteral("«%1»").arg(text.size() > Limit ? text.left(Limit) + QChar(0x2026) : text);
}

bool isBlank(const Record& record)
{
    return std::all_of(record.cells.begin(), record.cells.end(),
                       [](const QString& cell) { return cell.trimmed().isEmpty(); });
}

bool isControl(QChar ch)
{
    // Tab and line breaks are allowed; the other C0 codes, DEL and the C1 range count as binary.
    const char16_t unit = ch.unicode();
    if (unit == u'\t' || unit == u'\n' || unit == u'\r')
        return false;
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

QVector<Record> sheetRecords(const XlsxSheet& sheet)
{
    QMap<int, Record> rows;
    // Rows and columns are 1-based, as record.cells[column - 1] shows.
    for (const auto& [at, cell] : sheet.cells()) {
        const auto [row, column] = at;
        // Columns beyond MaxColumns and empty cells are skipped, and a row made only of such cells
        // gets no record.
        if (column > MaxColumns || (cell.text.isEmpty() && !cell.number))
            continue;
        QString text = cell.text;
        // A number typed as 12 is the number 12, whatever digits the file keeps for it.
        if (cell.number)
            text = *cell.number == qint64(*cell.number) ? QString::number(qint64(*cell.number))
                                                        : QString::number(*cell.number, 'g', 15);
        Record& record = rows[row];
        record.line = row;
        // Gaps are filled with empty cells, so each text lands at its column's index.
        while (record.cells.size() < column)
            record.cells.append(QString());
        record.cells[column - 1] = text;
    }
    // QMap keeps the records in row order.
    return rows.values();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RosterError(QStringLiteral("файл не открывается (%1)").arg(file.errorString()));
    // The size is checked before reading, and read() takes at most MaxFileBytes + 1 bytes in any
    // case.
    if (file.size() > MaxFileBytes)
        throw RosterError(QStringLiteral("файл больше %1 МБ").arg(MaxFileBytes / (1024 * 1024)));
    if (file.size() == 0)
        throw RosterError(QStringLiteral("файл пуст"));
    return file.read(MaxFileBytes + 1);
}

} // namespace

QVector<Record> readRecords(const QString& path)
{
    const QByteArray bytes = fileBytes(path);
    // A file with these leading bytes is treated as a workbook, and only its first sheet is read,
    // from the path.
    if (bytes.startsWith("PK\x03\x04")) {
        XlsxWorkbook book;
        try {
            book = readXlsxWorkbook(path, XlsxSheetsRead::First);
        } catch (const ExcelError& error) {
            throw RosterError(QStringLiteral("книга Excel не читается: %1").arg(error.message()));
        }
        QVector<Record> records = sheetRecords(book.sheet);
        if (records.isEmpty())
            throw RosterError(QStringLiteral("на первом листе книги нет ни одной заполненной ячейки"));
        return records;
    }
    // Refused with a message asking for .xlsx or CSV instead.
    if (bytes.startsWith("\xD0\xCF\x11\xE0"))
        throw RosterError(
            QStringLiteral("это книга Excel старого формата (.xls); сохраните ее в формате .xlsx или CSV"));
    const QString text = decodeText(bytes);
    return splitCsv(text, detectSeparator(text));
}

QString decodeText(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // Excel's "Unicode text" is UTF-16 with its mark.
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decoder.decode(bytes.mid(2));
    } else {
        // A zero byte in a file without a UTF-16 mark is taken as binary.
        if (bytes.contains('\0'))
            throw RosterError(QStringLiteral("в нем не текст, а двоичные данные"));
        const bool marked = bytes.startsWith("\xEF\xBB\xBF");
        // Stateless decoding of the whole buffer; any invalid sequence sets hasError().
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(marked ? bytes.mid(3) : bytes);
        // Unmarked text that is not valid UTF-8 is read as Cp1251. With the mark, the UTF-8
        // reading is kept even when it has errors.
        if (utf8.hasError() && !marked)
            text = Cp1251::decode(bytes);
    }
    // Old tools end a text with Ctrl+Z.
    if (text.endsWith(QChar(0x1A)))
        text.chop(1);
    // Checked after decoding, so an encoding guess that yields control characters also refuses the
    // file.
    if (std::any_of(text.begin(), text.end(), isControl))
        throw RosterError(QStringLiteral("в нем не текст, а двоичные данные"));
    if (text.trimmed().isEmpty())
        throw RosterError(QStringLiteral("файл пуст"));
    return text;
}

QChar detectSeparator(const QString& text)
{
    // Only the first ten non-empty lines are sampled, and characters inside quotes are not
    // counted.
    constexpr int SampleLines = 10;
    const QChar candidates[] = {u';', u'\t', u','};
    int least[3] = {-1, -1, -1}; // fewest of each on a non-empty line of the sample
    int counts[3] = {};
    int lines = 0;
    bool quoted = false;
    bool empty = true;
    const auto endLine = [&] {
        // Blank lines count neither toward the sample nor toward the minimum.
        if (!empty) {
            ++lines;
            for (int c = 0; c < 3; ++c)
                least[c] = least[c] < 0 ? counts[c] : qMin(least[c], counts[c]);
        }
        std::fill(std::begin(counts), std::end(counts), 0);
        empty = true;
    };
    for (int i = 0; i < text.size() && lines < SampleLines; ++i) {
        const QChar ch = text.at(i);
        // Each quote flips the state, so a doubled quote inside a field leaves it unchanged.
        if (ch == u'"')
            quoted = !quoted;
        if (quoted)
            continue;
        if (ch == u'\n' || ch == u'\r') {
            endLine();
            continue;
        }
        if (!ch.isSpace())
            empty = false;
        for (int c = 0; c < 3; ++c)
            counts[c] += ch == candidates[c] ? 1 : 0;
    }
    endLine();
    // The first candidate present on every sampled line wins, in the order semicolon, tab, comma.
    // The lines "a;b,c" and "d;e" give ';', and "a,b" and "c,d" give ','. With none found, ';' is
    // used.
    for (int c = 0; c < 3; ++c) {
        if (least[c] > 0)
            return candidates[c];
    }
    return candidates[0];
}

QVector<Record> splitCsv(const QString& text, QChar separator)
{
    QVector<Record> records;
    // Each record keeps the 1-based line it starts on, so problems can name the file's lines.
    Record record{1, {}};
    QString field;
    int line = 1;
    bool quoted = false;
    bool fieldStart = true;
    const auto endField = [&] {
        record.cells.append(field);
        field.clear();
        fieldStart = true;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const bool lineBreak = ch == u'\n' || ch == u'\r';
        // CR LF is one line break.
        if (lineBreak && !(ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n'))
            ++line;
        // Inside quotes, separators and line breaks stay in the field; a doubled quote adds one
        // quote, and a single one ends the quoting. The line count has already advanced for breaks
        // inside quotes, so the next record's line is right.
        if (quoted) {
            if (ch != u'"')
                field += ch;
            else if (i + 1 < text.size() && text.at(i + 1) == u'"')
                field += text.at(++i);
            else
                quoted = false;
            continue;
        }
        // A quote opens quoting only at the start of a field; anywhere else it is kept as text.
        if (ch == u'"' && fieldStart) {
            quoted = true;
            fieldStart = false;
        } else if (ch == separator) {
            endField();
        } else if (lineBreak) {
            if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                continue; // the LF ends the record
            endField();
            records.append(record);
            // The next record starts on the line just counted.
            record = {line, {}};
        } else {
            field += ch;
            fieldStart = false;
        }
    }
    // A last line without a break is still a record, while text that ends in a break adds no empty
    // record.
    if (!fieldStart || !field.isEmpty() || !record.cells.isEmpty()) {
        endField();
        records.append(record);
    }
    return records;
}

QVector<Row> rowsOf(const QVector<Record>& input, const QSet<qint32>& taken)
{
    // Blank records, made of empty or space-only cells, are dropped before the header is looked
    // for.
    QVector<Record> records;
    for (const Record& record : input) {
        if (!isBlank(record))
            records.append(record);
    }
    if (records.isEmpty())
        throw RosterError(QStringLiteral("в нем нет ни одной строки"));

    QHash<Field, int> columns;
    // Only the first record is searched for titles, and the first column with a given title wins.
    for (int c = 0; c < qMin(int(records.first().cells.size()), MaxColumns); ++c) {
        if (const std::optional<Field> field = titleField(records.first().cells.at(c));
            field && !columns.contains(*field))
            columns.insert(*field, c);
    }
    // A header must have a name column. With no known title at all, the first column holds the
    // names and the first record is data.
    if (!columns.isEmpty()) {
        if (!columns.contains(Field::Fio))
            throw RosterError(
                QStringLiteral("в первой строке есть заголовки столбцов, но нет столбца «%1»").arg(FioTitle));
        records.removeFirst();
        if (records.isEmpty())
            throw RosterError(QStringLiteral("в нем только заголовки столбцов, а членов группы нет"));
    } else {
        columns.insert(Field::Fio, 0);
    }
    // The limit counts data rows only, after the header is removed.
    if (records.size() > MaxRows)
        throw RosterError(QStringLiteral("в нем больше %1 строк, это не список группы").arg(MaxRows));

    const auto cell = [&columns](const Record& record, Field field) {
        // A cell beyond the record's length reads as empty through value().
        return columns.contains(field) ? record.cells.value(columns.value(field)).trimmed() : QString();
    };
    // An absent column leaves the Member default, true for isMember and false for isExpert. An
    // unclear value stores false and adds a problem.
    const auto readFlag = [&](Row& row, const Record& record, Field field, const QString& title, bool& flag,
                              bool& unclear) {
        if (!columns.contains(field))
            return;
        const QString text = cell(record, field);
        const std::optional<bool> value = flagValue(text);
        flag = value.value_or(false);
        unclear = !value;
        if (unclear)
            row.problems << QStringLiteral("непонятное значение %1 в столбце «%2»: нужно 1 или 0, да или нет, + или "
                                           "пусто, x")
                                .arg(shown(text), title);
    };

    QVector<Row> rows;
    QMap<qint32, QVector<int>> linesOfNumber;
    // Unnumbered rows get numbers above both the group's highest and every valid number in the
    // file: taken {1, 2, 3} and a file number 5 make the next one 6.
    qint32 highest = taken.isEmpty() ? 0 : *std::max_element(taken.begin(), taken.end());
    for (const Record& record : records) {
        Row row;
        row.line = record.line;
        PeopleRecords::Member& member = row.member;
        member.fio = cell(record, Field::Fio);
        member.comments = cell(record, Field::Comments);
        row.numberText = cell(record, Field::Number);
        // A row may collect several problems, and all of them are kept.
        if (member.fio.isEmpty())
            row.problems << QStringLiteral("нет фамилии, имени и отчества");
        else if (characters(member.fio) > FioLimit)
            row.problems << QStringLiteral("Ф.И.О. длиннее %1 знаков (%2)").arg(FioLimit).arg(characters(member.fio));
        if (!row.numberText.isEmpty()) {
            if (const std::optional<qint32> number = numberValue(row.numberText)) {
                member.numberInList = *number;
                // Noted by line for the duplicate check, even when the number is also taken.
                linesOfNumber[*number].append(row.line);
                highest = qMax(highest, *number);
                if (taken.contains(*number))
                    row.problems << QStringLiteral("номер %1 уже есть у члена группы").arg(*number);
            } else {
                row.problems << QStringLiteral("номер %1 не целое число от %2 до %3")
                                    .arg(shown(row.numberText))
                                    .arg(PeopleRecords::FirstNumber)
                                    .arg(PeopleRecords::LastNumber);
            }
        }
        readFlag(row, record, Field::Member, MemberTitle, member.isMember, row.memberUnclear);
        readFlag(row, record, Field::Expert, ExpertTitle, member.isExpert, row.expertUnclear);
        if (characters(member.comments) > CommentsLimit)
            row.problems << QStringLiteral("комментарий длиннее %1 знаков (%2)")
                                .arg(CommentsLimit)
                                .arg(characters(member.comments));
        rows.append(row);
    }

    // A number written twice is wrong on both rows: which of them meant it, only the user knows.
    for (Row& row : rows) {
        // Rows with numberInList 0, unnumbered or invalid, collect no lines, so they never count
        // as duplicates.
        const QVector<int>& lines = linesOfNumber.value(row.member.numberInList);
        if (lines.size() > 1) {
            QStringList others;
            // The list includes this row's own line, so both rows name the same lines, such as "3,
            // 7".
            for (int line : lines)
                others << QString::number(line);
            row.problems << QStringLiteral("номер %1 повторяется в строках %2")
                                .arg(row.member.numberInList)
                                .arg(others.join(QStringLiteral(", ")));
        }
    }
    for (Row& row : rows) {
        // Only good unnumbered rows are numbered, in file order and after duplicates are known;
        // rows with problems keep 0.
        if (!row.numberText.isEmpty() || !row.isGood())
            continue;
        // With highest at 149, the first such row gets 150, and every later unnumbered row gets
        // the no-free-number problem.
        if (highest >= PeopleRecords::LastNumber) {
            row.problems << QStringLiteral("нет свободного номера: номера до %1 заняты").arg(PeopleRecords::LastNumber);
            continue;
        }
        row.member.numberInList = ++highest;
    }
    return rows;
}

List readFile(const QString& path, const QSet<qint32>& taken)
{
    try {
        List list;
        list.records = readRecords(path);
        list.rows = rowsOf(list.records, taken);
        return list;
    } catch (const RosterError& error) {
        // Every RosterError from reading or checking is wrapped once with the file name, and
        // ExecuteImportList_Form shows it unchanged.
        throw RosterError(QStringLiteral("Файл «%1» не подходит для импорта списка: %2.")
                              .arg(QFileInfo(path).fileName(), error.message()));
    }
}

QVector<PeopleRecords::Member> goodMembers(const QVector<Row>& rows)
{
    QVector<PeopleRecords::Member> members;
    for (const Row& row : rows) {
        if (row.isGood())
            members.append(row.member);
    }
    return members;
}

namespace {

QString csvField(const QString& text)
{
    // Only ';', quotes and line breaks force quoting, matching the ';' separator that csvBytes
    // uses; quotes inside are doubled.
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return QLatin1Char('"') + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

void writeXlsx(const QString& path, const QVector<PeopleRecords::Member>& members)
{
    XlsxWorkbook book;
    XlsxSheet& sheet = book.sheet;
    sheet.name = QStringLiteral("Список");
    const QStringList titles{NumberTitle, FioTitle, MemberTitle, ExpertTitle, CommentsTitle};
    XlsxStyle bold;
    bold.font.bold = true;
    for (int c = 0; c < titles.size(); ++c) {
        sheet.setText(1, c + 1, titles.at(c));
        sheet.setStyle(1, c + 1, bold);
    }
    int row = 2;
    for (const PeopleRecords::Member& member : members) {
        sheet.setNumber(row, 1, member.numberInList, QString::number(member.numberInList));
        sheet.setText(row, 2, member.fio);
        // Flags are stored as the numbers 1 and 0; sheetRecords reads them back as "1" and "0",
        // which flagValue accepts.
        sheet.setNumber(row, 3, member.isMember ? 1 : 0, flagText(member.isMember));
        sheet.setNumber(row, 4, member.isExpert ? 1 : 0, flagText(member.isExpert));
        // An empty comment leaves no cell at all.
        if (!member.comments.isEmpty())
            sheet.setText(row, 5, member.comments);
        ++row;
    }
    sheet.setColumnWidth(1, 1, 6);
    sheet.setColumnWidth(2, 2, 45);
    sheet.setColumnWidth(3, 4, 11);
    sheet.setColumnWidth(5, 5, 50);
    writeXlsxWorkbook(path, book);
}

} // namespace

QByteArray csvBytes(const QVector<PeopleRecords::Member>& members)
{
    // Numbers and flags need no quoting; the name and the comment go through csvField.
    QStringList lines{QStringList{NumberTitle, FioTitle, MemberTitle, ExpertTitle, CommentsTitle}.join(u';')};
    for (const PeopleRecords::Member& member : members) {
        lines << QStringList{QString::number(member.numberInList), csvField(member.fio), flagText(member.isMember),
                             flagText(member.isExpert), csvField(member.comments)}
                     .join(u';');
    }
    // The mark tells spreadsheet programs that the text is UTF-8; CR LF is what they write themselves.
    return "\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

void writeFile(const QString& path, const QVector<PeopleRecords::Member>& members)
{
    // Any other extension, or none, gets the CSV bytes.
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) {
        writeXlsx(path, members);
        return;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(csvBytes(members)) < 0 || !file.commit())
        throw RosterError(
            QStringLiteral("Не удалось записать файл «%1»: %2").arg(QFileInfo(path).fileName(), file.errorString()));
}

} // namespace Roster
