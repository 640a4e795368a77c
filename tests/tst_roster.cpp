// Class lists in files: CSV in its encodings and dialects and .xlsx read into rows with their problems, what lands in
// the store, files that are no list, the export read back, the all-or-nothing writes of a list and of a group's copy.

#include "data/DataMod.h"
#include "people/PeopleRecords.h"
#include "people/Roster.h"
#include "platform/Cp1251.h"
#include "platform/XlsxWriter.h"
#include "store/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using PeopleRecords::Member;

namespace {

// Builds throw-away stores holding logical database 1 and group 10, writes list files into them as
// raw bytes or through the workbook writer, and reads them back with Roster::readFile against the
// numbers the group already holds. Rows the reader calls good go through
// PeopleRecords::addMembers, and each case checks both the rows with problems and what lands in
// USER. Other cases check that unusable files raise RosterError with a reason, that an export
// reads back unchanged into a new group, that a list or a group copy is written whole or not at
// all, and that the member query's IsRated follows the group's rating sheets.
constexpr qint32 DbId = 1;
// Must match the Group_ID the Store constructor inserts, and the literal 10 in several SQL strings
// below.
constexpr qint32 GroupId = 10;

// A missing or unreadable fixture stops the whole run with qFatal instead of failing a single
// case.
QByteArray fixture()
{
    QFile file(QFINDTESTDATA("data/roster-7b.csv"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no roster fixture");
    return file.readAll();
}

// A member as the tables compare it: "number|name|participant|expert|comment".
QString line(const Member& member)
{
    // Same field order as fixtureMembers' join, so stored and expected members compare as plain
    // strings; flags print as 0 or 1, e.g. {3, "Иванов, Иван", true, false, ""} gives "3|Иванов,
    // Иван|1|0|".
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(member.numberInList)
        .arg(member.fio)
        .arg(int(member.isMember))
        .arg(int(member.isExpert))
        .arg(member.comments);
}

QStringList lines(const QVector<Member>& members)
{
    QStringList result;
    for (const Member& member : members)
        result << line(member);
    return result;
}

// The fixture's members, read with the plainest split: it has no quoting.
QStringList fixtureMembers()
{
    QStringList result;
    // SkipEmptyParts keeps a final newline from adding a member.
    const QStringList fileLines = QString::fromUtf8(fixture()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // mid(1) drops the title line.
    for (const QString& fileLine : fileLines.mid(1)) {
        // trimmed() removes a trailing CR; f[0] to f[3] assume every line has at least four
        // fields, while value(4) yields an empty comment when the fifth is absent.
        const QStringList f = fileLine.trimmed().split(QLatin1Char(';'));
        result << QStringList{f[0], f[1], f[2], f[3], f.value(4)}.join(QLatin1Char('|'));
    }
    return result;
}

QByteArray utf16le(const QString& text)
{
    // The FF FE mark followed by each UTF-16 code unit low byte first, so the reader has to detect
    // little-endian UTF-16 from the mark.
    QByteArray bytes("\xFF\xFE");
    for (const QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

// A database folder with logical database 1 and its group 10, holding members with the given numbers.
struct Store
{
    // The DB folder must exist before connect; each given number becomes a participant, not an
    // expert, named "Был n", so later file numbers can clash with it.
    explicit Store(const QList<int>& numbers = {})
    {
        QDir(dir.path()).mkpath(QStringLiteral("DB"));
        db.connect(QDir(dir.path()).filePath(QStringLiteral("DB")));
        db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'База')"));
        db.exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name, Date_Test, Comments)"
                               " values (10, 1, '7 Б', '2026-01-20', 'осень')"));
        for (int number : numbers)
            PeopleRecords::addMember(db, GroupId, {number, QStringLiteral("Был %1").arg(number), true, false, {}});
    }
    // Writes the bytes into the temporary folder and returns the full path; a short write stops
    // the run.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The numbers already used in a group, which readFile needs both to reject clashes and to
    // number rows that carry none.
    QSet<qint32> taken(qint32 groupId = GroupId)
    {
        QSet<qint32> numbers;
        for (const Member& member : PeopleRecords::groupMembers(db, groupId))
            numbers.insert(member.numberInList);
        return numbers;
    }
    // The first column of the query's first row as a number, used for row counts.
    qint64 count(const QString& sql) { return db.scalar(sql).toLongLong(); }

    QTemporaryDir dir;
    Database db;
};

// "line: fragment" for each row with problems.
QStringList problemsOf(const QVector<Roster::Row>& rows)
{
    // Only rows failing isGood appear, as their line in the file followed by their problems joined
    // with "; "; the tests match these by prefix.
    QStringList result;
    for (const Roster::Row& row : rows) {
        if (!row.isGood())
            result << QStringLiteral("%1: %2").arg(row.line).arg(row.problems.join(QStringLiteral("; ")));
    }
    return result;
}

} // namespace

class TestRoster : public QObject
{
    Q_OBJECT
private slots:
    void csvLandsInTheStore_data();
    void csvLandsInTheStore();
    void notAList_data();
    void notAList();
    void xlsxFromOurWriter();
    void exportReadsBackTheSame_data();
    void exportReadsBackTheSame();
    void listIsStoredWholeOrNotAtAll_data();
    void listIsStoredWholeOrNotAtAll();
    void copyOfAGroup();
    void ratedFollowsTheSheets();
};

void TestRoster::csvLandsInTheStore_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("numbers"); // the group's members before
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("problems"); // "line: start of the problems"

    // Every dialect below re-encodes the same fixture text, so each must produce exactly
    // fixtureMembers() with no problems.
    const QByteArray roster = fixture();
    const QString text = QString::fromUtf8(roster);
    QTest::newRow("the class, UTF-8") << roster << QList<int>() << fixtureMembers() << QStringList();
    QTest::newRow("the class, with the UTF-8 mark")
        << "\xEF\xBB\xBF" + roster << QList<int>() << fixtureMembers() << QStringList();
    // The dereference assumes the fixture's text has a code page 1251 form.
    QTest::newRow("the class, code page 1251, CR LF")
        << *Cp1251::encode(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))) << QList<int>()
        << fixtureMembers() << QStringList();
    QTest::newRow("the class, tabs") << QString(text).replace(QLatin1Char(';'), QLatin1Char('\t')).toUtf8()
                                     << QList<int>() << fixtureMembers() << QStringList();
    QTest::newRow("the class, commas, UTF-16 from a spreadsheet")
        << utf16le(QString(text).replace(QLatin1Char(';'), QLatin1Char(','))) << QList<int>() << fixtureMembers()
        << QStringList();

    // A quoted name holds a comma and a quoted comment holds doubled quotes and a CR LF; with
    // members 1 and 2 taken and no number column the row takes 3, and with no flag columns it is a
    // participant and no expert.
    QTest::newRow("quoted separators, quotes and line breaks")
        << QByteArray("\xD4\xC8\xCE,\xCA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE8\r\n" // ФИО,Комментарии in 1251
                      "\"\xC8\xE2\xE0\xED\xEE\xE2, \xC8\xE2\xE0\xED\",\"\xF1\xEA\xE0\xE7\xE0\xEB \"\"\xE4\xE0\"\"\r\n"
                      "\xE8 \xF3\xF8\xB8\xEB\"\r\n")
        << QList<int>{1, 2} << QStringList{QStringLiteral("3|Иванов, Иван|1|0|сказал \"да\"\r\nи ушёл")}
        << QStringList();
    // Titles match regardless of order and case and the class column is ignored; a blank flag in a
    // present column reads as 0 (Орлова's participant), and Кузнецов, numberless, gets 10 because
    // the highest of the group {1} and the file {4, 2, 3, 9} is 9.
    QTest::newRow("titles in another order and case, an extra column, yes and no in words and marks")
        << QStringLiteral("комментарии;ЭКСПЕРТ;Класс;ф. и. о.;№ по списку;участник\n"
                          "с гитарой;да;7Б;Петров Пётр;4;нет\n"
                          ";Х;7Б;Сидоров Сидор;2;+\n"
                          ";x;7Б;Орлова Ольга;3;\n"
                          ";;7Б;Кузнецов Кузьма;;X\n"
                          ";НЕТ;;Лебедев Лев;9;1\n")
               .toUtf8()
        << QList<int>{1}
        << QStringList{QStringLiteral("4|Петров Пётр|0|1|с гитарой"), QStringLiteral("2|Сидоров Сидор|1|1|"),
                       QStringLiteral("3|Орлова Ольга|0|1|"), QStringLiteral("10|Кузнецов Кузьма|1|0|"),
                       QStringLiteral("9|Лебедев Лев|1|0|")}
        << QStringList();
    // Without titles the first column holds names and the rest is ignored, the blank line adds no
    // row and names are trimmed; with {1, 5} taken the three names get 6, 7 and 8, and missing
    // flags mean participant only.
    QTest::newRow("no titles: the first column holds the names, numbers go on after the group's highest")
        << QStringLiteral("Иванов Иван;лишнее\n\nПетров Пётр\r\n  Сидоров Сидор  \n").toUtf8() << QList<int>{1, 5}
        << QStringList{QStringLiteral("6|Иванов Иван|1|0|"), QStringLiteral("7|Петров Пётр|1|0|"),
                       QStringLiteral("8|Сидоров Сидор|1|0|")}
        << QStringList();
    QTest::newRow("bad rows stay out, the good ones go in")
        << QStringLiteral("№;ФИО;Участник;Эксперт;Комментарии\n"
                          "1;Годный Первый;1;0;\n"
                          "2;;1;0;без имени\n"
                          "0;Нулевой;1;0;\n"
                          "1.5;Дробный;1;0;\n"
                          "три;Словесный;1;0;\n"
                          "151;Далекий;1;0;\n"
                          "7;Занятый;1;0;\n"
                          "8;Дважды Первый;1;0;\n"
                          "8;Дважды Второй;1;0;\n"
                          "9;Сомневающийся;может быть;0;\n"
                          "10;%1;1;0;\n"
                          "11;Болтливый;1;0;%2\n"
                          "12;Годный Последний;да;нет;\n")
               .arg(QString(201, QChar(u'Я')), QString(151, QChar(u'ё')))
               .toUtf8()
        << QList<int>{7}
        << QStringList{QStringLiteral("1|Годный Первый|1|0|"), QStringLiteral("12|Годный Последний|1|0|")}
        << QStringList{QStringLiteral("3: нет фамилии, имени и отчества"),
                       QStringLiteral("4: номер «0» не целое число от 1 до 150"),
                       QStringLiteral("5: номер «1.5» не целое"),
                       QStringLiteral("6: номер «три» не целое"),
                       QStringLiteral("7: номер «151» не целое"),
                       QStringLiteral("8: номер 7 уже есть у члена группы"),
                       QStringLiteral("9: номер 8 повторяется в строках 9, 10"),
                       QStringLiteral("10: номер 8 повторяется в строках 9, 10"),
                       QStringLiteral("11: непонятное значение «может быть» в столбце «Участник»"),
                       QStringLiteral("12: Ф.И.О. длиннее 200 знаков (201)"),
                       QStringLiteral("13: комментарий длиннее 150 знаков (151)")};
    QTest::newRow("rows without a number take the next after the group's and the file's, up to 150")
        << QStringLiteral("Ф.И.О.;№\nПервый;\nВторой;149\nТретий;\nЧетвертый;\n").toUtf8() << QList<int>{3}
        << QStringList{QStringLiteral("150|Первый|1|0|"), QStringLiteral("149|Второй|1|0|")}
        << QStringList{QStringLiteral("4: нет свободного номера"), QStringLiteral("5: нет свободного номера")};
}

void TestRoster::csvLandsInTheStore()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, added);
    QFETCH(QStringList, problems);
    Store store(numbers);
    const Roster::List list = Roster::readFile(store.file(QStringLiteral("list.csv"), bytes), store.taken());

    const QStringList found = problemsOf(list.rows);
    // Counts are compared first so a missing or extra problem cannot pass unseen; each message is
    // then matched only by its start.
    QCOMPARE(found.size(), problems.size());
    for (int i = 0; i < problems.size(); ++i)
        QVERIFY2(found[i].startsWith(problems[i]), qPrintable(found[i]));

    const qint64 before = store.count(QStringLiteral("select count(*) from USER"));
    // The returned keys come in list order, one per stored member.
    const QVector<qint32> keys = PeopleRecords::addMembers(store.db, GroupId, Roster::goodMembers(list.rows));
    QCOMPARE(keys.size(), added.size());
    QCOMPARE(store.count(QStringLiteral("select count(*) from USER")), before + added.size());
    // What the group holds now beyond its members before, in the file's order (the keys grow with it).
    QStringList stored;
    for (const qint32 key : keys) {
        // Each new key is read back from USER so the test sees what the store holds, not what was
        // passed in.
        Statement row(store.db, QStringLiteral("select NumberInList, FIO, IsMember, IsExpert, Comments, IsMemberN,"
                                               " IsExpertN, Group_ID from USER where Men_ID = :id"));
        row.bind(QStringLiteral("id"), key);
        QVERIFY(row.step());
        QCOMPARE(row.value(5), row.value(2)); // the footers' sums count what the flags say
        QCOMPARE(row.value(6), row.value(3));
        QCOMPARE(row.value(7).toInt(), GroupId);
        // Rebuilt through line() so the comparison uses the same form as the data column.
        stored << line({qint32(row.value(0).toInt()), row.value(1).toString(), row.value(2).toBool(),
                        row.value(3).toBool(), row.value(4).toString()});
    }
    QCOMPARE(stored, added);
}

void TestRoster::notAList_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QByteArray png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    // The reasons below are fragments; notAList also checks the common prefix naming the file.
    QTest::newRow("binary") << "list.csv" << png << "в нем не текст";
    QTest::newRow("control characters") << "list.csv" << QByteArray("Иванов\x01\x02\x03\n") << "в нем не текст";
    QTest::newRow("empty") << "list.csv" << QByteArray() << "файл пуст";
    QTest::newRow("blank lines only") << "list.csv" << QByteArray("\xEF\xBB\xBF \r\n;;\r\n\t\r\n")
                                      << "в нем нет ни одной строки";
    // One byte past Roster::MaxFileBytes; the expected reason names 5 МБ, so this row follows any
    // change of that bound.
    QTest::newRow("over the size bound") << "big.csv" << QByteArray(Roster::MaxFileBytes + 1, 'a')
                                         << "файл больше 5 МБ";
    QTest::newRow("titles without names") << "list.csv" << QByteArray("№;Участник\n1;1\n") << "нет столбца «Ф.И.О.»";
    QTest::newRow("titles alone") << "list.csv" << QByteArray("№;ФИО\n") << "в нем только заголовки";
    QByteArray many;
    // MaxRows + 1 title-less lines, one past the row bound.
    for (int i = 0; i <= Roster::MaxRows; ++i)
        many += "Имя\n";
    QTest::newRow("too many rows") << "list.csv" << many << "в нем больше 1000 строк";
    QTest::newRow("old spreadsheet") << "list.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 and more") << ".xls";
    QTest::newRow("damaged workbook") << "list.xlsx" << QByteArray("PK\x03\x04 broken zip")
                                      << "книга Excel не читается";
    // Empty bytes with an .xlsx name make notAList write a real workbook instead of a raw file.
    QTest::newRow("workbook without cells") << "list.xlsx" << QByteArray() << "нет ни одной заполненной ячейки";
}

void TestRoster::notAList()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    Store store;
    QString path;
    // Only the empty .xlsx case is built by the writer; every other case is written byte for byte.
    if (name.endsWith(QStringLiteral(".xlsx")) && bytes.isEmpty()) {
        path = store.dir.filePath(name);
        XlsxWorkbook book;
        // Formatting without any value gives a readable workbook that still has nothing to import.
        book.sheet.setColumnWidth(1, 2, 20); // a sheet with looks but no value
        writeXlsxWorkbook(path, book);
    } else {
        path = store.file(name, bytes);
    }
    // readFile must throw; a return means the file was taken as a list, which fails the case.
    try {
        Roster::readFile(path, {});
        QFAIL("read as a list");
    } catch (const Roster::RosterError& error) {
        // The message names the file by its name, not its full path.
        QVERIFY2(error.message().startsWith(QStringLiteral("Файл «%1» не подходит для импорта списка: ").arg(name)),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
}

void TestRoster::xlsxFromOurWriter()
{
    // Numbers as numbers (one with the digits a spreadsheet keeps for 12), flags as texts and numbers, titles in
    // another order, an empty row and a cell far beyond the columns a list has.
    Store store({1});
    XlsxWorkbook book;
    XlsxSheet& sheet = book.sheet;
    const QStringList titles{QStringLiteral("Участник"), QStringLiteral("ФИО"), QStringLiteral("№ по списку"),
                             QStringLiteral("Эксперт")};
    for (int c = 0; c < titles.size(); ++c)
        sheet.setText(1, c + 1, titles[c]);
    // Participant given as the number 1 while the expert flag is the text "да", so both kinds of
    // cell are read as flags.
    sheet.setNumber(2, 1, 1, QStringLiteral("1"));
    sheet.setText(2, 2, QStringLiteral("Ёлкин Семён"));
    // The reader must take this cell as the whole number 12, as the expected "12|Ёлкин Семён|1|1|"
    // shows.
    sheet.setNumber(2, 3, 12, QStringLiteral("12.000000000000002"));
    sheet.setText(2, 4, QStringLiteral("да"));
    sheet.setText(4, 1, QStringLiteral("нет"));
    sheet.setText(4, 2, QStringLiteral("Ветров Вадим"));
    // 2.5 is refused as not whole, and row 5's number 1 clashes with the member Store({1}) made.
    sheet.setNumber(4, 3, 2.5, QStringLiteral("2.5"));
    sheet.setText(5, 2, QStringLiteral("Жуков Жан"));
    sheet.setNumber(5, 3, 1, QStringLiteral("1"));
    // A cell in column 200 must be ignored rather than break the columns a list has.
    sheet.setText(5, 200, QStringLiteral("далеко справа"));
    const QString path = store.dir.filePath(QStringLiteral("class.xlsx"));
    writeXlsxWorkbook(path, book);

    const Roster::List list = Roster::readFile(path, store.taken());
    // Three rows: the empty row 3 does not become a row.
    QCOMPARE(list.rows.size(), 3);
    QCOMPARE(lines(Roster::goodMembers(list.rows)), QStringList{QStringLiteral("12|Ёлкин Семён|1|1|")});
    QCOMPARE(problemsOf(list.rows), (QStringList{QStringLiteral("4: номер «2.5» не целое число от 1 до 150"),
                                                 QStringLiteral("5: номер 1 уже есть у члена группы")}));
}

void TestRoster::exportReadsBackTheSame_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("CSV") << "Список 7 Б.csv";
    QTest::newRow("workbook") << "Список 7 Б.xlsx";
}

void TestRoster::exportReadsBackTheSame()
{
    QFETCH(QString, name);
    Store store;
    // Each member tests one export edge: a separator, quotes and a line break, both length limits
    // at their bound, a formula-like comment, a name of digits with a leading zero, a blank
    // comment and number 150.
    const QVector<Member> members{
        {1, QStringLiteral("Алексеев; Дмитрий \"Дима\""), true, false, QStringLiteral("строка 1\nстрока 2")},
        {2, QString(200, QChar(u'Ё')), false, true, QString(150, QChar(u'ж'))},
        {5, QStringLiteral("Орлов Виктор Ильич"), true, true, QStringLiteral("=1+1")},
        {17, QStringLiteral("007"), false, false, QStringLiteral("  ")},
        {150, QStringLiteral("Последний"), true, false, QString()}};
    PeopleRecords::addMembers(store.db, GroupId, members);
    const QString path = store.dir.filePath(name);
    Roster::writeFile(path, PeopleRecords::groupMembers(store.db, GroupId));
    if (name.endsWith(QStringLiteral(".csv"))) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The CSV must start with the UTF-8 mark and these semicolon-separated titles.
        QVERIFY(file.readLine().startsWith("\xEF\xBB\xBF№;Ф.И.О.;Участник;Эксперт;Комментарии"));
    }

    // A fresh empty group, so taken(copy) is empty and no exported number clashes.
    const qint32 copy = PeopleRecords::addGroup(store.db, DbId, QStringLiteral("7 Б, весна"), {}, {});
    const Roster::List list = Roster::readFile(path, store.taken(copy));
    QCOMPARE(problemsOf(list.rows), QStringList());
    PeopleRecords::addMembers(store.db, copy, Roster::goodMembers(list.rows));
    QVector<Member> expected = members;
    expected[3].comments.clear(); // a blank comment reads back as none
    // Compared as lines, so numbers, names, flags and comments must all survive the round trip.
    QCOMPARE(lines(PeopleRecords::groupMembers(store.db, copy)), lines(expected));
}

void TestRoster::listIsStoredWholeOrNotAtAll_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    // The trigger aborts the insert of number 3, the third of the 25, so two rows would already be
    // written if the list were not written as one unit.
    QTest::newRow("the store fails at the third row") << "trigger"
                                                      << "disk I/O error";
    QTest::newRow("another copy removed the group") << "group gone" << PeopleRecords::GroupGone;
    QTest::newRow("another copy took a number") << "number taken"
                                                << "Номер 3 уже есть у другого члена группы!";
    QTest::newRow("another copy is writing") << "locked"
                                             << "locked";
}

void TestRoster::listIsStoredWholeOrNotAtAll()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    // Member 40 makes the count before non-zero without clashing with the numbers 1 to 25.
    Store store({40});
    QVector<Member> members;
    for (int number = 1; number <= 25; ++number)
        members.append({number, QStringLiteral("Член %1").arg(number), true, false, {}});
    if (fault == QLatin1String("trigger"))
        store.db.exec(QStringLiteral("create temp trigger refuse before insert on UserDb.USER when new.NumberInList = 3"
                                     " begin select raise(abort, 'disk I/O error'); end"));
    if (fault == QLatin1String("group gone"))
        PeopleRecords::removeGroup(store.db, GroupId);
    if (fault == QLatin1String("number taken"))
        PeopleRecords::addMember(store.db, GroupId, {3, QStringLiteral("Другой"), true, false, {}});
    // Another copy of the program in the middle of a write of its own.
    Database other;
    // A second connection holding an open Transaction keeps its write in progress while addMembers
    // runs.
    std::optional<Transaction> writing;
    if (fault == QLatin1String("locked")) {
        other.connect(QDir(store.dir.path()).filePath(QStringLiteral("DB")));
        writing.emplace(other);
    }
    const qint64 before = store.count(QStringLiteral("select count(*) from USER"));
    // The faults reach the test either as StoreError or as NumberTaken; only the removed group may
    // come as RecordGone.
    try {
        PeopleRecords::addMembers(store.db, GroupId, members);
        QFAIL("stored");
    } catch (const StoreError& failure) {
        QVERIFY2(failure.message().contains(error, Qt::CaseInsensitive), qPrintable(failure.message()));
        QCOMPARE(bool(dynamic_cast<const RecordGone*>(&failure)), fault == QLatin1String("group gone"));
    } catch (const PeopleRecords::NumberTaken& taken) {
        QCOMPARE(taken.message(), error);
    }
    // The other connection's transaction ends before counting, so the count is read without it.
    writing.reset();
    // An unchanged count means none of the 25 rows remained, whichever fault stopped the write.
    QCOMPARE(store.count(QStringLiteral("select count(*) from USER")), before);
}

void TestRoster::copyOfAGroup()
{
    Store store;
    const QVector<Member> members{{1, QStringLiteral("Первый"), true, false, QStringLiteral("староста")},
                                  {4, QStringLiteral("Учитель"), false, true, {}},
                                  {2, QStringLiteral("Второй"), true, true, {}}};
    const QVector<qint32> ids = PeopleRecords::addMembers(store.db, GroupId, members);
    // The first and third members rate all three, giving six TEST rows in group 10.
    for (qint32 rater : {ids[0], ids[2]})
        for (qint32 rated : ids)
            store.db.exec(QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M)"
                                         " values (10, %1, %2, 2, 2)")
                              .arg(rater)
                              .arg(rated));
    const QDate today = QDate::currentDate();
    const qint32 copy = PeopleRecords::copyGroup(store.db, DbId, GroupId, QStringLiteral("7 Б (повтор)"), today,
                                                 QStringLiteral("осень"));
    // The copy is a new group carrying the given name, date and comment under database 1, the same
    // members, and no ratings.
    QVERIFY(copy != GroupId);
    QCOMPARE(store.db
                 .scalar(QStringLiteral("select Group_Name || '|' || Date_Test || '|' || Comments || '|' || DB_ID"
                                        " from \"GROUP\" where Group_ID = %1")
                             .arg(copy))
                 .toString(),
             QStringLiteral("7 Б (повтор)|%1|осень|1").arg(today.toString(Qt::ISODate)));
    QCOMPARE(lines(PeopleRecords::groupMembers(store.db, copy)), lines(PeopleRecords::groupMembers(store.db, GroupId)));
    QCOMPARE(store.count(QStringLiteral("select count(*) from TEST where ID_Group = %1").arg(copy)), 0);
    // New members of their own: removing the copy's leaves the first group whole.
    PeopleRecords::removeGroup(store.db, copy);
    QCOMPARE(store.count(QStringLiteral("select count(*) from USER where Group_ID = 10")), 3);
    QCOMPARE(store.count(QStringLiteral("select count(*) from TEST where ID_Group = 10")), 6);

    // All or nothing: a failure at the second member leaves no group behind.
    const qint64 groups = store.count(QStringLiteral("select count(*) from \"GROUP\""));
    // Group 10's member numbered 2 is copied second, so the trigger fires after the new group row
    // and one member exist.
    store.db.exec(QStringLiteral("create temp trigger refuse before insert on UserDb.USER when new.NumberInList = 2"
                                 " begin select raise(abort, 'disk I/O error'); end"));
    QVERIFY_THROWS_EXCEPTION(StoreError,
                             PeopleRecords::copyGroup(store.db, DbId, GroupId, QStringLiteral("Ещё"), {}, {}));
    // Both counts unchanged means the group row and the first copied member were undone as well.
    QCOMPARE(store.count(QStringLiteral("select count(*) from \"GROUP\"")), groups);
    QCOMPARE(store.count(QStringLiteral("select count(*) from USER")), 3);
}

void TestRoster::ratedFollowsTheSheets()
{
    Store store;
    const QVector<qint32> ids = PeopleRecords::addMembers(store.db, GroupId,
                                                          {{1, QStringLiteral("А"), true, false, {}},
                                                           {2, QStringLiteral("Б"), true, false, {}},
                                                           {3, QStringLiteral("Эксперт"), false, true, {}},
                                                           {4, QStringLiteral("В"), true, false, {}}});
    const qint32 other = PeopleRecords::addGroup(store.db, DbId, QStringLiteral("Другая"), {}, {});
    // A's sheet in this group, the expert's too; B's sheet lies in another group only.
    for (const auto& [group, rater] : {std::pair{GroupId, ids[0]}, {GroupId, ids[2]}, {other, ids[1]}})
        store.db.exec(QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M)"
                                     " values (%1, %2, %3, 1, 1)")
                          .arg(group)
                          .arg(rater)
                          .arg(ids[3]));
    Dataset men(store.db, QStringLiteral("Men_Query"));
    // The expected order puts IsRated 1 before 0 and then orders by NumberInList within each.
    men.setSql(TMain_DataModule::MenQueryBase +
               TMain_DataModule::orderSuffix({{QStringLiteral("IsRated"), true}, {QStringLiteral("NumberInList")}}));
    men.setParam(QStringLiteral("Group_ID"), GroupId);
    men.open();
    QStringList shown;
    // Each row as its FIO followed by its IsRated value.
    for (int row = 0; row < men.recordCount(); ++row)
        shown << men.valueAt(row, men.fieldIndex(QStringLiteral("FIO"))).toString() +
                     men.valueAt(row, men.fieldIndex(QStringLiteral("IsRated"))).toString();
    // Б rated В only in the other group, so his IsRated is 0 here.
    QCOMPARE(shown, (QStringList{QStringLiteral("А1"), QStringLiteral("Эксперт1"), QStringLiteral("Б0"),
                                 QStringLiteral("В0")}));
    // Raters among the participants: the expert who is no participant is not counted.
    QCOMPARE(ratedCount(men).text(), QStringLiteral("1 из 3"));
}

QTEST_GUILESS_MAIN(TestRoster)
#include "tst_roster.moc"
