// The group dialog, the member dialog and the member search, driven as a user drives them, and the removal of
// groups and members with their score rows.

#include "people/AddGroup_Frm.h"
#include "people/AddTester_Frm.h"
#include "people/PeopleRecords.h"
#include "people/Sour_Frm.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

using namespace TestSupport;

namespace {

// Drives the group dialog, the member dialog and the member search through simulated keys, clicks,
// pastes and closes, then checks the rows left in the database and the messages that were shown.
// Each test builds a fresh ProgramFolder, fills GROUP, USER and TEST with the helpers below, and
// uses openLists to set up the data module's lists. It then registers a whenShown callback that
// works the dialog while it is open and runs the blocking Execute function. The callback copies
// what it sees into locals, which are compared only after Execute returns, next to the
// MessageRecorder's record and the stored rows. The removal tests call PeopleRecords directly and
// read the tables back.
const QString InputError = QStringLiteral("Ошибка ввода");
// The search tests expect this text, under an information caption, whenever no member matches;
// searchStepsThroughMatches expects it after its third Enter.
const QString NotFound = QStringLiteral("Тестируемый по заданному критерию не найден!");
// The logical database that openLists makes current and insertGroup uses by default.
constexpr qint32 DbId = 1;
// The group under test; openLists selects it unless told otherwise.
constexpr qint32 GroupId = 7;
// A second group whose members must not affect the group under test, neither in number proposals
// nor in searches.
constexpr qint32 OtherGroupId = 99;

// Check boxes span the panel's width, so a click in their middle may miss the text: the keyboard toggles them.
void toggle(QWidget* parent, const char* checkBox)
{
    QCheckBox* box = child<QCheckBox>(parent, checkBox);
    box->setFocus();
    // Space on a focused check box flips it once, so calling toggle twice restores the first
    // state.
    QTest::keyClick(box, Qt::Key_Space);
}

// With the defaults, the group has no test date (a null QVariant stores NULL), an empty comment
// and belongs to DbId.
void insertGroup(Database& db, qint32 id, const QString& name, const QVariant& date = {}, const QString& comments = {},
                 qint32 dbId = DbId)
{
    // The group's logical database exists, as new groups of the dialog need it to.
    db.exec(QStringLiteral("insert or ignore into DB (DB_ID, DB_Name) values (:db, 'База')"), {{QStringLiteral("db"), dbId}});
    // GROUP is an SQL keyword, so the table name is quoted in every statement that names it.
    db.exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name, Date_Test, Comments)"
                           " values (:id, :db, :name, :date, :comments)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("db"), dbId},
             {QStringLiteral("name"), name},
             {QStringLiteral("date"), date},
             {QStringLiteral("comments"), comments}});
}

// One USER row as the helpers write and read it; the flags are stored as integers 0 or 1, and
// isMemberN and isExpertN are the stored copies that correctMember sets out of step with the
// flags.
struct MemberRow
{
    // All fields default to zero or empty, so the row that storedMember returns for an unknown key
    // has menId 0 and an empty fio.
    qint64 menId = 0;
    qint64 groupId = 0;
    qint64 number = 0;
    QString fio;
    qint64 isMember = 0;
    qint64 isExpert = 0;
    QString comments;
    qint64 isMemberN = 0;
    qint64 isExpertN = 0;
};

// Every column is bound, so nothing depends on defaults in the table; callers build the row with
// brace initialisation in the field order of MemberRow.
void insertMember(Database& db, const MemberRow& row)
{
    db.exec(QStringLiteral("insert into USER (Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert, Comments,"
                           " IsMemberN, IsExpertN) values (:id, :group, :number, :fio, :m, :e, :comments, :mn, :en)"),
            {{QStringLiteral("id"), row.menId},
             {QStringLiteral("group"), row.groupId},
             {QStringLiteral("number"), row.number},
             {QStringLiteral("fio"), row.fio},
             {QStringLiteral("m"), row.isMember},
             {QStringLiteral("e"), row.isExpert},
             {QStringLiteral("comments"), row.comments},
             {QStringLiteral("mn"), row.isMemberN},
             {QStringLiteral("en"), row.isExpertN}});
}

// Plain members of a group, numbered as given; keys from `firstId` on.
void insertNumbered(Database& db, qint32 groupId, const QList<int>& numbers, qint64 firstId)
{
    // Member i gets key firstId + i and the number numbers[i], is a member in both copies and is
    // not an expert. Example: numbers {1, 2, 4} with firstId 1 give keys 1, 2, 3 numbered 1, 2, 4.
    for (int i = 0; i < numbers.size(); ++i)
        insertMember(db, {firstId + i, groupId, numbers[i], QStringLiteral("Член %1").arg(numbers[i]), 1, 0, {}, 1, 0});
}

// USER rows as they are stored, by key.
QVector<MemberRow> storedMembers(Database& db)
{
    // Ordering by Men_ID keeps the row positions stable, so tests can compare rows by index and
    // keys as an ordered list.
    Statement st(db, QStringLiteral("select Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert, Comments,"
                                    " IsMemberN, IsExpertN from USER order by Men_ID"));
    QVector<MemberRow> rows;
    while (st.step()) {
        // The column indices follow the select list above.
        rows.append({st.value(0).toLongLong(), st.value(1).toLongLong(), st.value(2).toLongLong(),
                     st.value(3).toString(), st.value(4).toLongLong(), st.value(5).toLongLong(), st.value(6).toString(),
                     st.value(7).toLongLong(), st.value(8).toLongLong()});
    }
    return rows;
}

// Scans the whole table for one key; a key that is absent yields the default row rather than an
// error.
MemberRow storedMember(Database& db, qint64 menId)
{
    for (const MemberRow& row : storedMembers(db)) {
        if (row.menId == menId)
            return row;
    }
    return {};
}

// One GROUP row; date stays a QVariant so a NULL Date_Test can be told apart from a stored date,
// which correctGroup checks with isNull.
struct GroupRow
{
    qint64 id = 0;
    qint64 dbId = 0;
    QString name;
    QVariant date;
    QString comments;
};

// Ordered by Group_ID, so in addGroup rows[1] is the new group only while its key is above the
// existing key 5.
QVector<GroupRow> storedGroups(Database& db)
{
    Statement st(db, QStringLiteral("select Group_ID, DB_ID, Group_Name, Date_Test, Comments from \"GROUP\""
                                    " order by Group_ID"));
    QVector<GroupRow> rows;
    while (st.step())
        rows.append({st.value(0).toLongLong(), st.value(1).toLongLong(), st.value(2).toString(), st.value(3),
                     st.value(4).toString()});
    return rows;
}

// Score rows as "group:rater:rated", sorted.
QStringList storedScores(Database& db)
{
    // The query has no order; the sort below makes the comparison independent of how the store
    // returns rows.
    Statement st(db, QStringLiteral("select ID_Group, ID_Test, ID_Men from TEST"));
    QStringList rows;
    while (st.step())
        rows.append(QStringLiteral("%1:%2:%3")
                        .arg(st.value(0).toLongLong())
                        .arg(st.value(1).toLongLong())
                        .arg(st.value(2).toLongLong()));
    // Plain string sorting, e.g. "1:11:12" before "1:12:11" before "2:10:10", which is the order
    // that the expected lists are written in.
    rows.sort();
    return rows;
}

// The lists as the main window leaves them: the group `groupId` selected, its members by number.
void openLists(TMain_DataModule& dm, qint32 groupId = GroupId, const QVector<OrderItem>& menOrder = {})
{
    // The current logical database is set before the group list opens, as the main window would
    // have it.
    dm.CurrentDB_ID = DbId;
    dm.openGroupQuery({});
    // A failing QVERIFY here records the failure and returns from this helper only; the calling
    // test goes on with its own checks.
    QVERIFY(dm.Group_Query.locate(QStringLiteral("Group_ID"), groupId));
    // With no order given, members are listed by NumberInList ascending; the second field of an
    // OrderItem is true for descending, as searchMembers uses for names.
    dm.openMenQuery(menOrder.isEmpty() ? QVector<OrderItem>{{QStringLiteral("NumberInList"), false}} : menOrder);
}

} // namespace

// QtTest runs the private slots in declaration order, and each slot ending in _data supplies the
// rows for the test slot of the same name.
class TestPeople : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so every dialog created later finds the resources it loads.
    void initTestCase() { initKoltraResources(); }

    // Group dialog: adding, correcting, date editing, refusals, cancelling and length limits.
    void addGroup();
    void correctGroup_data();
    void correctGroup();
    void stepFromBlankDateStartsToday();
    void tabLeavesTheDateInOneStep();
    void groupRefusals_data();
    void groupRefusals();
    void cancelStoresNothing_data();
    void cancelStoresNothing();
    void limitsKeepWholeCharacters_data();
    void limitsKeepWholeCharacters();

    // Member dialog: proposed numbers, a full group, correcting, refusals and the number range.
    void addMemberProposesNumber_data();
    void addMemberProposesNumber();
    void allNumbersTaken();
    void correctMember_data();
    void correctMember();
    void memberRefusals_data();
    void memberRefusals();
    void numberClamp_data();
    void numberClamp();

    // PeopleRecords removal, checked through the rows that remain.
    void removeGroupCascade();
    void removeMemberCascade();

    // Search dialog: a table of single searches and one run of repeated searches.
    void search_data();
    void search();
    void searchStepsThroughMatches();
};

void TestPeople::addGroup()
{
    ProgramFolder folder;
    Database& db = folder.db();
    // An existing group, key 5, in logical database 3: the new group must get another key and the
    // database that CurrentDB_ID names, not DbId.
    insertGroup(db, 5, QStringLiteral("Старая"), QStringLiteral("2020-01-02"), {}, 3);
    folder.dm().CurrentDB_ID = 3;
    // Created before the dialog opens, so any message shown while the test runs lands in
    // messages.shown.
    MessageRecorder messages;
    QString caption;
    QDate shownDate;
    bool emptyBoxes = false;
    bool nameHasFocus = false;
    QString typedName;
    // The lambda only records; a QCOMPARE inside it would return from the lambda alone, so every
    // check waits until ExecuteAddGroup_Form returns.
    whenShown<TAddGroup_Form>([&](TAddGroup_Form* form) {
        caption = form->windowTitle();
        shownDate = child<QDateEdit>(form, "DateTest_DateEdit")->date();
        emptyBoxes = child<QLineEdit>(form, "GroupName_Edit")->text().isEmpty() &&
                     child<QLineEdit>(form, "Comments_Edit")->text().isEmpty();
        nameHasFocus = form->focusWidget() == child<QLineEdit>(form, "GroupName_Edit");
        // Both boxes refuse what goes beyond their limits.
        typeInto(form, "GroupName_Edit", QStringLiteral("Группа ") + QStringLiteral("Я").repeated(60));
        typeInto(form, "Comments_Edit", QStringLiteral("ю").repeated(160));
        typedName = child<QLineEdit>(form, "GroupName_Edit")->text();
        // Return in the comment box accepts the dialog as the OK button would, with no click.
        QTest::keyClick(child<QLineEdit>(form, "Comments_Edit"), Qt::Key_Return); // Enter is OK
    });
    qint32 id = -1;
    // Called with -1 while no group is selected, the dialog opens for a new group and writes the
    // new key into id.
    QVERIFY(ExecuteAddGroup_Form(id));
    QCOMPARE(caption, QStringLiteral("Добавление новой группы"));
    QCOMPARE(shownDate, QDate::currentDate());
    QVERIFY(emptyBoxes);
    QVERIFY(nameHasFocus);
    QVERIFY(messages.shown.isEmpty());

    const QVector<GroupRow> rows = storedGroups(db);
    QCOMPARE(rows.size(), 2);
    const GroupRow& added = rows[1];
    QCOMPARE(added.id, qint64(id));
    QVERIFY(id != 5 && id > 0);
    QCOMPARE(added.dbId, 3);
    // 50 is the name box's limit; typedName shows that the cut happens while typing, since the
    // stored name equals what the box held.
    QCOMPARE(added.name.size(), 50);
    QCOMPARE(added.name, typedName);
    QVERIFY(added.name.startsWith(QStringLiteral("Группа ЯЯ")));
    // The date is stored as ISO text, so an unchanged date in the dialog stores today as
    // yyyy-MM-dd.
    QCOMPARE(added.date.toString(), QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(added.comments, QStringLiteral("ю").repeated(150));
    QCOMPARE(rows[0].name, QStringLiteral("Старая")); // the other group untouched
}

// An empty newName means the name is left as shown; the second row covers a group stored without a
// date.
void TestPeople::correctGroup_data()
{
    QTest::addColumn<QVariant>("storedDate");
    QTest::addColumn<QString>("newName");
    QTest::newRow("unchanged, with a date") << QVariant(QStringLiteral("2023-04-05")) << QString();
    QTest::newRow("unchanged, without a date") << QVariant() << QString();
    QTest::newRow("renamed") << QVariant(QStringLiteral("2023-04-05")) << QStringLiteral("Новое имя");
}

void TestPeople::correctGroup()
{
    QFETCH(QVariant, storedDate);
    QFETCH(QString, newName);
    ProgramFolder folder;
    Database& db = folder.db();
    // Group 5 is a decoy with its own date and comment; the last two checks prove that saving
    // group 9 does not touch it.
    insertGroup(db, 5, QStringLiteral("Первая"), QStringLiteral("2021-01-01"), QStringLiteral("не та"));
    insertGroup(db, 9, QStringLiteral("Вторая"), storedDate, QStringLiteral("Комментарий"));
    // Group 9 becomes the current group in the list.
    openLists(folder.dm(), 9);
    MessageRecorder messages;
    QString caption, name, comments, dateText;
    QDate date;
    whenShown<TAddGroup_Form>([&](TAddGroup_Form* form) {
        caption = form->windowTitle();
        name = child<QLineEdit>(form, "GroupName_Edit")->text();
        comments = child<QLineEdit>(form, "Comments_Edit")->text();
        date = child<QDateEdit>(form, "DateTest_DateEdit")->date();
        // A QDateEdit's date() always returns some date, so a missing stored date can only be
        // checked through the shown text, which must be blank.
        dateText = child<QDateEdit>(form, "DateTest_DateEdit")->text();
        if (!newName.isEmpty())
            typeInto(form, "GroupName_Edit", newName);
        click(form, "OK_But");
    });
    // The key goes in and must come back unchanged: correcting never creates a new row.
    qint32 id = 9;
    QVERIFY(ExecuteAddGroup_Form(id));
    QCOMPARE(id, 9);
    QCOMPARE(caption, QStringLiteral("Корректировка данных группы"));
    QCOMPARE(name, QStringLiteral("Вторая"));
    QCOMPARE(comments, QStringLiteral("Комментарий"));
    if (storedDate.isNull())
        QVERIFY2(dateText.trimmed().isEmpty(), qPrintable(dateText));
    else
        QCOMPARE(date, QDate(2023, 4, 5));
    QVERIFY(messages.shown.isEmpty());

    const QVector<GroupRow> rows = storedGroups(db);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].id, 9);
    QCOMPARE(rows[1].dbId, DbId);
    QCOMPARE(rows[1].name, newName.isEmpty() ? QStringLiteral("Вторая") : newName);
    // Confirming without touching the date keeps NULL as NULL, rather than storing the date the
    // editor falls back to.
    QCOMPARE(rows[1].date.isNull(), storedDate.isNull());
    QCOMPARE(rows[1].date.toString(), storedDate.toString());
    QCOMPARE(rows[1].comments, QStringLiteral("Комментарий"));
    QCOMPARE(rows[0].name, QStringLiteral("Первая"));
    QCOMPARE(rows[0].date.toString(), QStringLiteral("2021-01-01"));
}

void TestPeople::stepFromBlankDateStartsToday()
{
    ProgramFolder folder;
    insertGroup(folder.db(), GroupId, QStringLiteral("Без даты"));
    openLists(folder.dm());
    QDate stepped;
    whenShown<TAddGroup_Form>([&](TAddGroup_Form* form) {
        QDateEdit* editor = child<QDateEdit>(form, "DateTest_DateEdit");
        editor->setFocus();
        // Up on a blank date starts from today rather than stepping some other date, and that date
        // is what gets stored.
        QTest::keyClick(editor, Qt::Key_Up);
        stepped = editor->date();
        click(form, "OK_But");
    });
    qint32 id = GroupId;
    QVERIFY(ExecuteAddGroup_Form(id));
    QCOMPARE(stepped, QDate::currentDate());
    QCOMPARE(storedGroups(folder.db()).at(0).date.toString(), QDate::currentDate().toString(Qt::ISODate));
}

void TestPeople::tabLeavesTheDateInOneStep()
{
    ProgramFolder folder;
    insertGroup(folder.db(), GroupId, QStringLiteral("7 Б"), QStringLiteral("2021-03-15"));
    openLists(folder.dm());
    // One entry per press, read after the key has been handled, so the list shows where each key
    // left the focus.
    QStringList path; // the control that has the focus after each key
    whenShown<TAddGroup_Form>([&](TAddGroup_Form* form) {
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(form->focusWidget(), key, modifiers);
            path.append(form->focusWidget()->objectName());
        };
        typeInto(form, "GroupName_Edit", QStringLiteral("7 «Б» класс"));
        // The first Tab goes from the name to the date.
        press(Qt::Key_Tab);
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Right); // the arrows still walk the text of the date: past the day into the month
        // Up then steps the month: 2021-03-15 becomes 2021-04-15, the date checked at the end.
        press(Qt::Key_Up);
        // A single Tab leaves the date for the comment, however many sections the date has.
        press(Qt::Key_Tab);
        typeText(form->focusWidget(), QStringLiteral("после каникул"));
        // Two Shift+Tab presses go back through the date to the name, and the two Tab presses
        // after them return to the comment, so the order is name, date, comment in both
        // directions.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        press(Qt::Key_Tab, Qt::ShiftModifier);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        // Return in the comment box accepts the dialog and stores all three edits.
        QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    });
    qint32 id = GroupId;
    QVERIFY(ExecuteAddGroup_Form(id));
    // Ten entries for ten presses: Tab, three Right, Up, Tab, Shift+Tab twice, Tab twice.
    QCOMPARE(path, (QStringList{"DateTest_DateEdit", "DateTest_DateEdit", "DateTest_DateEdit", "DateTest_DateEdit",
                                "DateTest_DateEdit", "Comments_Edit", "DateTest_DateEdit", "GroupName_Edit",
                                "DateTest_DateEdit", "Comments_Edit"}));
    const GroupRow row = storedGroups(folder.db()).at(0);
    QCOMPARE(row.name, QStringLiteral("7 «Б» класс"));
    QCOMPARE(row.date.toString(), QStringLiteral("2021-04-15"));
    QCOMPARE(row.comments, QStringLiteral("после каникул"));
}

// Both a truly empty name and one of spaces only must be refused.
void TestPeople::groupRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty name") << QString();
    QTest::newRow("blank name") << QStringLiteral("   ");
}

void TestPeople::groupRefusals()
{
    QFETCH(QString, name);
    ProgramFolder folder;
    folder.dm().CurrentDB_ID = DbId;
    MessageRecorder messages;
    bool stayedOpen = false;
    bool focusInName = false;
    whenShown<TAddGroup_Form>([&](TAddGroup_Form* form) {
        typeInto(form, "GroupName_Edit", name);
        typeInto(form, "Comments_Edit", QStringLiteral("комментарий"));
        // A refused OK shows one input-error message, keeps the dialog open and puts the focus
        // back in the name box; these are read before Cancel closes it.
        click(form, "OK_But");
        stayedOpen = form->isVisible();
        focusInName = form->focusWidget() == child<QLineEdit>(form, "GroupName_Edit");
        click(form, "Cancel_But");
    });
    qint32 id = -1;
    // Cancel after a refusal makes Execute return false and leaves id as it was given.
    QVERIFY(!ExecuteAddGroup_Form(id));
    QVERIFY(stayedOpen);
    QVERIFY(focusInName);
    QCOMPARE(id, -1);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].caption, InputError);
    QCOMPARE(messages.shown[0].text, QStringLiteral("Введите название группы!"));
    // No group was inserted beforehand, so any stored row would come from the refused dialog.
    QVERIFY(storedGroups(folder.db()).isEmpty());
}

// Six rows: each dialog with each way of closing it, named such as "member, Esc".
void TestPeople::cancelStoresNothing_data()
{
    QTest::addColumn<bool>("memberDialog");
    QTest::addColumn<QString>("way");
    for (const bool member : {false, true}) {
        for (const char* way : {"button", "Esc", "close box"}) {
            QTest::addRow("%s, %s", member ? "member" : "group", way) << member << QString::fromLatin1(way);
        }
    }
}

void TestPeople::cancelStoresNothing()
{
    QFETCH(bool, memberDialog);
    QFETCH(QString, way);
    ProgramFolder folder;
    Database& db = folder.db();
    insertGroup(db, GroupId, QStringLiteral("Группа"));
    openLists(folder.dm());
    MessageRecorder messages;
    // A name is typed first, so the dialog holds input that could be saved, and only the way of
    // closing decides the outcome.
    auto cancel = [way](QDialog* form, const char* nameEdit) {
        typeInto(form, nameEdit, QStringLiteral("Не сохранять"));
        if (way == QLatin1String("button"))
            click(form, "Cancel_But");
        else if (way == QLatin1String("Esc"))
            QTest::keyClick(form, Qt::Key_Escape);
        else
            form->close();
    };
    qint32 id = -1;
    if (memberDialog) {
        whenShown<TAddTester_Form>([&](TAddTester_Form* form) { cancel(form, "FIO_Edit"); });
        QVERIFY(!ExecuteAddTester_Form(GroupId, id));
    } else {
        whenShown<TAddGroup_Form>([&](TAddGroup_Form* form) { cancel(form, "GroupName_Edit"); });
        QVERIFY(!ExecuteAddGroup_Form(id));
    }
    QCOMPARE(id, -1);
    QVERIFY(messages.shown.isEmpty());
    // The group inserted above remains the only group, and no member was added.
    QCOMPARE(storedGroups(db).size(), 1);
    QVERIFY(storedMembers(db).isEmpty());
}

void TestPeople::limitsKeepWholeCharacters_data()
{
    QTest::addColumn<QString>("dialog"); // "group" or "member"
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("filled"); // letters typed before `added`
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("added");
    // With a limit of 50 on the group name and 150 on the comments, as addGroup shows, each row
    // fills the box so that one place is left (or none, in the second row).
    QTest::addColumn<QString>("storedTail"); // what of `added` reaches the store
    // One character outside the Basic Multilingual Plane: two UTF-16 units in a QString, yet one
    // character to the limit.
    const QString smile = QStringLiteral("\U0001F600");
    // 49 letters leave one place, and the emoji takes it as one character.
    QTest::newRow("group name: emoji typed in the last place")
        << "group" << "GroupName_Edit" << "Group_Name" << 49 << false << smile << smile;
    // At 50 letters the box is full, so the emoji is refused whole, not half-stored as one UTF-16
    // unit.
    QTest::newRow("group name: emoji typed beyond the limit")
        << "group" << "GroupName_Edit" << "Group_Name" << 50 << false << smile << QString();
    // One place is left for two emoji: the first fits whole, the second is dropped.
    QTest::newRow("group comment: two emoji pasted into the last place")
        << "group" << "Comments_Edit" << "Comments" << 149 << true << smile + smile << smile;
    // The flag is two regional-indicator code points; with one place left, neither is stored
    // rather than one of the pair.
    QTest::newRow("member name: a flag pasted across the limit goes whole")
        << "member" << "FIO_Edit" << "FIO" << 199 << true << QStringLiteral("\U0001F1F7\U0001F1FA") << QString();
    // The letter and its combining accent are two code points; with one place left, both are
    // dropped together.
    QTest::newRow("member comment: a letter is not parted from its accent")
        << "member" << "Comments_Edit" << "Comments" << 149 << true << QStringLiteral("е\u0301") << QString();
}

void TestPeople::limitsKeepWholeCharacters()
{
    QFETCH(QString, dialog);
    QFETCH(QString, box);
    QFETCH(QString, field);
    QFETCH(int, filled);
    QFETCH(bool, paste);
    QFETCH(QString, added);
    QFETCH(QString, storedTail);
    ProgramFolder folder;
    Database& db = folder.db();
    insertGroup(db, GroupId, QStringLiteral("Группа"));
    openLists(folder.dm());
    MessageRecorder messages;
    // Kept as a QByteArray that outlives the lambda, so constData() stays valid every time fill
    // uses it.
    const QByteArray boxName = box.toLatin1();
    auto fill = [&](QDialog* form, const char* required) {
        // The dialog refuses an empty name, so the name box is filled unless it is the box under
        // test, where the letters go instead.
        if (box != QLatin1String(required))
            typeInto(form, required, QStringLiteral("Иванова Анна"));
        QLineEdit* edit = child<QLineEdit>(form, boxName.constData());
        typeInto(form, boxName.constData(), QStringLiteral("я").repeated(filled));
        if (paste) {
            // Pasting goes through the system clipboard and Ctrl+V, as a user would paste.
            QGuiApplication::clipboard()->setText(added);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            // Sends the whole of added as the text of one key event, which is how a single typed
            // character outside the BMP arrives.
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, added, Qt::NoModifier);
        }
        click(form, "OK_But");
    };
    qint32 id = -1;
    QString sql;
    if (dialog == QLatin1String("group")) {
        whenShown<TAddGroup_Form>([&](TAddGroup_Form* form) { fill(form, "GroupName_Edit"); });
        QVERIFY(ExecuteAddGroup_Form(id));
        // The column comes from the data row's field column and the key from the id that the
        // dialog returned.
        sql = QStringLiteral("select %1 from \"GROUP\" where Group_ID = :id").arg(field);
    } else {
        whenShown<TAddTester_Form>([&](TAddTester_Form* form) { fill(form, "FIO_Edit"); });
        QVERIFY(ExecuteAddTester_Form(GroupId, id));
        sql = QStringLiteral("select %1 from USER where Men_ID = :id").arg(field);
    }
    QVERIFY(messages.shown.isEmpty());
    // The stored value must be exactly the filled letters followed by the part of added that
    // fitted.
    QCOMPARE(db.scalar(sql, {{QStringLiteral("id"), id}}).toString(),
             QStringLiteral("я").repeated(filled) + storedTail);
}

void TestPeople::addMemberProposesNumber_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("proposed");
    // With no members the proposal is 1.
    QTest::newRow("no members") << QList<int>{} << 1;
    // The proposal is the count of members plus one when that number is free: seven members give
    // 8.
    QTest::newRow("seven members numbered 1 to 7") << QList<int>{1, 2, 3, 4, 5, 6, 7} << 8;
    // The numbers in use do not matter while count plus one is free: 8 again.
    QTest::newRow("seven members with other numbers") << QList<int>{3, 9, 20, 40, 41, 100, 150} << 8;
    // Three members make 4 the candidate, but 4 is taken, so the smallest free number, 1, is
    // proposed.
    QTest::newRow("next number taken: smallest free") << QList<int>{2, 3, 4} << 1;
    // Again 4 is the candidate and taken; 1 and 2 are taken too, so 3 is proposed.
    QTest::newRow("next number taken, a gap further on") << QList<int>{1, 2, 4} << 3;
    // 150 members make 151 the candidate, which is out of the range 1 to 150; the one member
    // numbered 200 frees 77, the smallest free number.
    QTest::newRow("150 listed, one outside the range") << [] {
        QList<int> numbers;
        for (int n = 1; n <= 150; ++n)
            numbers.append(n == 77 ? 200 : n);
        return numbers;
    }() << 77;
}

void TestPeople::addMemberProposesNumber()
{
    QFETCH(QList<int>, numbers);
    QFETCH(int, proposed);
    ProgramFolder folder;
    Database& db = folder.db();
    insertGroup(db, GroupId, QStringLiteral("Группа"));
    insertGroup(db, OtherGroupId, QStringLiteral("Другая"));
    // Group 99 holds numbers 1 to 8 under keys 1000 to 1007, so a proposal of 8 shows that only
    // the group's own numbers count.
    insertNumbered(db, OtherGroupId, {1, 2, 3, 4, 5, 6, 7, 8}, 1000); // another group's numbers do not count
    insertNumbered(db, GroupId, numbers, 1);
    openLists(folder.dm());
    MessageRecorder messages;
    QString caption;
    int shownNumber = 0;
    bool flags = false;
    bool nameHasFocus = false;
    whenShown<TAddTester_Form>([&](TAddTester_Form* form) {
        caption = form->windowTitle();
        shownNumber = child<QSpinBox>(form, "Number_Edit")->value();
        flags = child<QCheckBox>(form, "IsMember_CheckBox")->isChecked() &&
                !child<QCheckBox>(form, "IsExpert_CheckBox")->isChecked();
        nameHasFocus = form->focusWidget() == child<QLineEdit>(form, "FIO_Edit");
        typeText(child<QLineEdit>(form, "FIO_Edit"), QStringLiteral("Новиков Новик Новикович"));
        // Return in the name box accepts the dialog with the proposed number untouched.
        QTest::keyClick(child<QLineEdit>(form, "FIO_Edit"), Qt::Key_Return);
    });
    qint32 id = -1;
    QVERIFY(ExecuteAddTester_Form(GroupId, id));
    QCOMPARE(caption, QStringLiteral("Добавление нового члена группы"));
    QCOMPARE(shownNumber, proposed);
    QVERIFY(flags);
    QVERIFY(nameHasFocus);
    QVERIFY(messages.shown.isEmpty());

    const MemberRow added = storedMember(db, id);
    QCOMPARE(added.menId, qint64(id));
    // Keys from 1000 exist in the other group, so the new key must be above them: keys are unique
    // across the whole USER table, not per group.
    QVERIFY(id > 1000); // unique in the whole table
    QCOMPARE(added.groupId, GroupId);
    QCOMPARE(added.number, proposed);
    QCOMPARE(added.fio, QStringLiteral("Новиков Новик Новикович"));
    QCOMPARE(added.isMember, 1);
    QCOMPARE(added.isMemberN, 1);
    QCOMPARE(added.isExpert, 0);
    QCOMPARE(added.isExpertN, 0);
    // The group's members, the eight of the other group and the one added.
    QCOMPARE(storedMembers(db).size(), numbers.size() + 9);
}

void TestPeople::allNumbersTaken()
{
    ProgramFolder folder;
    Database& db = folder.db();
    insertGroup(db, GroupId, QStringLiteral("Полная"));
    QList<int> numbers;
    // Inserted from 150 down to 1, so the full-group check does not depend on the order of
    // insertion.
    for (int n = 150; n >= 1; --n)
        numbers.append(n);
    insertNumbered(db, GroupId, numbers, 1);
    openLists(folder.dm());
    MessageRecorder messages;
    bool dialogShown = false;
    // The timer is owned by scope, so it is dropped when the test returns even if it never fired;
    // if it does fire while the dialog is shown, it records that and rejects it so the test cannot
    // hang.
    QObject scope; // the check below dies with the test, whether or not an event loop ran
    QTimer::singleShot(0, &scope, [&] {
        if (auto* form = shownWindow<TAddTester_Form>()) {
            dialogShown = true;
            form->reject();
        }
    });
    qint32 id = -1;
    // With numbers 1 to 150 all taken, Execute shows the information message and returns false
    // without opening the dialog.
    QVERIFY(!ExecuteAddTester_Form(GroupId, id));
    QVERIFY(!dialogShown);
    QCOMPARE(id, -1);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].caption, QStringLiteral("Информация"));
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Information);
    QCOMPARE(messages.shown[0].text, QStringLiteral("В группе нет свободных номеров: номера с 1 по 150 уже заняты."));
    // Exactly the 150 inserted members remain.
    QCOMPARE(storedMembers(db).size(), 150);
}

void TestPeople::correctMember_data()
{
    QTest::addColumn<bool>("wasMember");
    QTest::addColumn<bool>("wasExpert");
    QTest::addColumn<bool>("flip");
    // The stored copies are deliberately out of step: confirming writes them anew from the check boxes.
    QTest::newRow("flags kept, copies rewritten") << true << false << false;
    // The second row starts from the opposite flags and toggles both boxes.
    QTest::newRow("both flags turned") << false << true << true;
}

void TestPeople::correctMember()
{
    QFETCH(bool, wasMember);
    QFETCH(bool, wasExpert);
    QFETCH(bool, flip);
    ProgramFolder folder;
    Database& db = folder.db();
    insertGroup(db, GroupId, QStringLiteral("Группа"));
    // Member 3 is a decoy with every flag set; it must keep its name and stay one of two rows.
    insertMember(db, {3, GroupId, 1, QStringLiteral("Первый"), 1, 1, {}, 1, 1});
    insertMember(db, {8, GroupId, 12, QStringLiteral("Сидоров Сидор"), wasMember, wasExpert,
                      QStringLiteral("примечание"), !wasMember, !wasExpert});
    openLists(folder.dm());
    // Member 8 is made current in the list as well as passed to the dialog as id below.
    QVERIFY(folder.dm().Men_Query.locate(QStringLiteral("Men_ID"), 8));
    MessageRecorder messages;
    QString caption, fio, comments;
    int number = 0;
    bool member = false, expert = false, nameHasFocus = false;
    whenShown<TAddTester_Form>([&](TAddTester_Form* form) {
        caption = form->windowTitle();
        number = child<QSpinBox>(form, "Number_Edit")->value();
        fio = child<QLineEdit>(form, "FIO_Edit")->text();
        comments = child<QLineEdit>(form, "Comments_Edit")->text();
        member = child<QCheckBox>(form, "IsMember_CheckBox")->isChecked();
        expert = child<QCheckBox>(form, "IsExpert_CheckBox")->isChecked();
        nameHasFocus = form->focusWidget() == child<QLineEdit>(form, "FIO_Edit");
        if (flip) {
            // Each box is toggled once, so both flags end opposite to how they were shown.
            toggle(form, "IsMember_CheckBox");
            toggle(form, "IsExpert_CheckBox");
        }
        click(form, "OK_But");
    });
    qint32 id = 8;
    QVERIFY(ExecuteAddTester_Form(GroupId, id));
    QCOMPARE(id, 8);
    QCOMPARE(caption, QStringLiteral("Корректировка данных члена группы"));
    QCOMPARE(number, 12);
    QCOMPARE(fio, QStringLiteral("Сидоров Сидор"));
    QCOMPARE(comments, QStringLiteral("примечание"));
    QCOMPARE(member, wasMember);
    QCOMPARE(expert, wasExpert);
    QVERIFY(nameHasFocus);
    QVERIFY(messages.shown.isEmpty());

    // A flag ends as its old value, flipped when flip is true: true and false without flip stay
    // true and false; false and true with flip become true and false.
    const bool wantMember = wasMember != flip;
    const bool wantExpert = wasExpert != flip;
    const MemberRow row = storedMember(db, 8);
    QCOMPARE(row.groupId, GroupId);
    QCOMPARE(row.number, 12);
    QCOMPARE(row.fio, QStringLiteral("Сидоров Сидор"));
    QCOMPARE(row.comments, QStringLiteral("примечание"));
    QCOMPARE(row.isMember, qint64(wantMember));
    // Each copy must equal its flag after confirming, whatever it held before.
    QCOMPARE(row.isMemberN, qint64(wantMember));
    QCOMPARE(row.isExpert, qint64(wantExpert));
    QCOMPARE(row.isExpertN, qint64(wantExpert));
    QCOMPARE(storedMember(db, 3).fio, QStringLiteral("Первый"));
    QCOMPARE(storedMembers(db).size(), 2);
}

void TestPeople::memberRefusals_data()
{
    QTest::addColumn<QString>("fio");
    QTest::addColumn<int>("number");
    // An empty refusal means the row must be stored; focus names the box that should hold the
    // focus after a refusal.
    QTest::addColumn<QString>("refusal"); // empty: stored
    QTest::addColumn<QString>("focus");
    QTest::newRow("empty name") << QString() << 5 << QStringLiteral("Введите фамилию, имя и отчество!") << "FIO_Edit";
    QTest::newRow("blank name") << QStringLiteral("  ") << 5 << QStringLiteral("Введите фамилию, имя и отчество!")
                                << "FIO_Edit";
    // Member key 1 already has number 2 in the group, so 2 is refused and the focus moves to the
    // number box.
    QTest::newRow("number of another member")
        << QStringLiteral("Новый") << 2 << QStringLiteral("Номер 2 уже есть у другого члена группы!") << "Number_Edit";
    // Number 4 belongs only to a member of group 99, so it is accepted here.
    QTest::newRow("number only another group has") << QStringLiteral("Новый") << 4 << QString() << QString();
}

void TestPeople::memberRefusals()
{
    QFETCH(QString, fio);
    QFETCH(int, number);
    QFETCH(QString, refusal);
    QFETCH(QString, focus);
    ProgramFolder folder;
    Database& db = folder.db();
    insertGroup(db, GroupId, QStringLiteral("Группа"));
    // Group 7 holds one member, key 1, numbered 2.
    insertNumbered(db, GroupId, {2}, 1);
    // Group 99 holds one member, key 50, numbered 4.
    insertNumbered(db, OtherGroupId, {4}, 50);
    openLists(folder.dm());
    MessageRecorder messages;
    bool stayedOpen = false;
    QString focused;
    whenShown<TAddTester_Form>([&](TAddTester_Form* form) {
        QSpinBox* box = child<QSpinBox>(form, "Number_Edit");
        box->setFocus();
        // Selecting first makes the typed digits replace the proposed number instead of adding to
        // it.
        box->selectAll();
        QTest::keyClicks(box, QString::number(number));
        typeInto(form, "FIO_Edit", fio);
        click(form, "OK_But");
        stayedOpen = form->isVisible();
        if (form->focusWidget())
            focused = form->focusWidget()->objectName();
        // Cancel only when the refusal kept the dialog open; an accepted dialog is already closed.
        if (stayedOpen)
            click(form, "Cancel_But");
    });
    qint32 id = -1;
    // Execute returns true exactly for the rows without a refusal.
    QCOMPARE(ExecuteAddTester_Form(GroupId, id), refusal.isEmpty());
    if (refusal.isEmpty()) {
        QVERIFY(messages.shown.isEmpty());
        // The stored number is the typed one even when another group uses it.
        QCOMPARE(storedMember(db, id).number, number);
        return;
    }
    QVERIFY(stayedOpen);
    QCOMPARE(focused, focus);
    QCOMPARE(id, -1);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].caption, InputError);
    QCOMPARE(messages.shown[0].text, refusal);
    // Only the two inserted members remain after a refusal.
    QCOMPARE(storedMembers(db).size(), 2);
}

void TestPeople::numberClamp_data()
{
    // The number box accepts 1 to 150: values above are stored as 150, values below as 1, however
    // the number is committed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<int>("stored");
    QTest::newRow("200, Enter") << "200"
                                << "Enter" << 150;
    QTest::newRow("200, OK") << "200"
                             << "OK" << 150;
    QTest::newRow("200, leaving the box") << "200"
                                          << "Tab" << 150;
    QTest::newRow("0, OK") << "0"
                           << "OK" << 1;
    QTest::newRow("0, leaving the box") << "0"
                                        << "Tab" << 1;
    QTest::newRow("151, Enter") << "151"
                                << "Enter" << 150;
    QTest::newRow("in range") << "75"
                              << "OK" << 75;
}

void TestPeople::numberClamp()
{
    QFETCH(QString, typed);
    QFETCH(QString, commit);
    QFETCH(int, stored);
    ProgramFolder folder;
    insertGroup(folder.db(), GroupId, QStringLiteral("Группа"));
    openLists(folder.dm());
    MessageRecorder messages;
    int afterTab = 0;
    whenShown<TAddTester_Form>([&](TAddTester_Form* form) {
        typeInto(form, "FIO_Edit", QStringLiteral("Числов"));
        QSpinBox* box = child<QSpinBox>(form, "Number_Edit");
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        if (commit == QLatin1String("Enter")) {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (commit == QLatin1String("Tab")) {
            // Focus changes reach a box only in the active window.
            form->activateWindow(); // focus changes reach a box only in the active window
            QVERIFY(QTest::qWaitForWindowActive(form));
            QTest::keyClick(box, Qt::Key_Tab);
            // Read after Tab moves the focus on, so the box itself already holds the clamped
            // value, not only the stored row.
            afterTab = box->value();
            click(form, "OK_But");
        } else {
            click(form, "OK_But");
        }
    });
    qint32 id = -1;
    QVERIFY(ExecuteAddTester_Form(GroupId, id));
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(storedMember(folder.db(), id).number, stored);
    if (commit == QLatin1String("Tab"))
        QCOMPARE(afterTab, stored);
}

void TestPeople::removeGroupCascade()
{
    ProgramFolder folder;
    Database& db = folder.db();
    insertGroup(db, 1, QStringLiteral("Удаляемая"));
    insertGroup(db, 2, QStringLiteral("Остающаяся"));
    // Keys 10 and 11 belong to group 1, key 20 to group 2.
    insertNumbered(db, 1, {1, 2}, 10);
    insertNumbered(db, 2, {1}, 20);
    // Three score rows of group 1 and one of group 2, each as group, rater, rated.
    db.exec(QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M) values"
                           " (1, 10, 11, 1, 1), (1, 11, 10, 1, 1), (1, 10, 10, 0, 0), (2, 20, 20, 0, 0)"));
    // Removing group 1 must take its members and every score row of that group with it and leave
    // group 2 whole.
    PeopleRecords::removeGroup(db, 1);
    const QVector<GroupRow> groups = storedGroups(db);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups[0].id, 2);
    const QVector<MemberRow> members = storedMembers(db);
    QCOMPARE(members.size(), 1);
    QCOMPARE(members[0].menId, 20);
    QCOMPARE(storedScores(db), QStringList{QStringLiteral("2:20:20")});
}

void TestPeople::removeMemberCascade()
{
    ProgramFolder folder;
    Database& db = folder.db();
    insertGroup(db, 1, QStringLiteral("Группа"));
    insertGroup(db, 2, QStringLiteral("Другая"));
    // Keys 10, 11 and 12 are in group 1, key 20 in group 2.
    insertNumbered(db, 1, {1, 2, 3}, 10);
    insertNumbered(db, 2, {1}, 20);
    // The last row names member 10 under another group: only the member's own group is cleared.
    db.exec(QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M) values"
                           " (1, 10, 11, 1, 1), (1, 11, 10, 1, 1), (1, 10, 10, 0, 0), (1, 12, 11, 2, 2),"
                           " (1, 12, 12, 0, 0), (1, 11, 12, 3, 3), (2, 20, 20, 0, 0), (2, 10, 10, 0, 0)"));
    // Removing member 10 of group 1 drops its own row and every group 1 score row where it rates
    // or is rated: (1,10,11), (1,11,10) and (1,10,10).
    PeopleRecords::removeMember(db, 1, 10);
    QStringList keys;
    for (const MemberRow& row : storedMembers(db))
        keys.append(QString::number(row.menId));
    QCOMPARE(keys, (QStringList{"11", "12", "20"}));
    // Five rows remain: the three group 1 rows without member 10 and both group 2 rows, including
    // the one that names member 10.
    QCOMPARE(storedScores(db), (QStringList{"1:11:12", "1:12:11", "1:12:12", "2:10:10", "2:20:20"}));
    QCOMPARE(storedGroups(db).size(), 2);
}

namespace {
// The general error display's sentence before the store's own text.
const QString Failed = QStringLiteral("Не удалось выполнить действие.\n\n");
} // namespace

void TestPeople::search_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("fromCursor");
    QTest::addColumn<bool>("byNameDescending");
    // Numbers are NumberInList values; current is where the list's cursor must stand after the
    // search, whether or not it found a member.
    QTest::addColumn<int>("start");   // number of the member current before the search
    QTest::addColumn<int>("current"); // and after it
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");

    const QString fio = QStringLiteral("Фамилия, имя, отчество");
    const QString info = QStringLiteral("Информация");
    const QString error = QStringLiteral("Ошибка");
    // Members: 1 Иванов Иван Иванович, 2 Петров Пётр Петрович, 3 Ивашкин Олег, 4 Богданов Иван, 5 Smith John.
    QTest::newRow("two letters, other case") << fio << "иВ" << false << false << false << 4 << 1 << ""
                                             << "";
    // Listed by name descending, Ивашкин comes before Иванов, so the first match in list order is
    // member 3.
    QTest::newRow("in the list's order") << fio << "Ив" << false << false << true << 1 << 3 << ""
                                         << "";
    // "ван" occurs only inside names, never at their start: the text must begin the name, so
    // nothing is found and the cursor stays on member 2.
    QTest::newRow("letters further on only") << fio << "ван" << false << false << false << 2 << 2 << info << NotFound;
    QTest::newRow("whole name, other case") << fio << "иванов иван иванович" << true << false << false << 5 << 1 << ""
                                            << "";
    QTest::newRow("whole name with ё") << fio << "петров пётр петрович" << true << false << false << 1 << 2 << ""
                                       << "";
    QTest::newRow("whole name, Latin") << fio << "smith john" << true << false << false << 1 << 5 << ""
                                       << "";
    // A whole-name search compares the full name, so a surname alone matches nothing.
    QTest::newRow("surname alone as whole name")
        << fio << "Иванов" << true << false << false << 3 << 3 << info << NotFound;
    // "Петров" has no space after "Петр", so the trailing space in the search text prevents a
    // match.
    QTest::newRow("no trailing space in the name")
        << fio << "Петр " << false << false << false << 4 << 4 << info << NotFound;
    QTest::newRow("without the trailing space") << fio << "Петр" << false << false << false << 4 << 2 << ""
                                                << "";
    // In "Ивашкин Олег" a space follows the surname, so the text with a trailing space matches
    // member 3.
    QTest::newRow("trailing space in the name too") << fio << "ИВАШКИН " << false << false << false << 1 << 3 << ""
                                                    << "";
    // Empty text finds nothing in either mode rather than matching every name.
    QTest::newRow("empty text") << fio << "" << false << false << false << 3 << 3 << info << NotFound;
    QTest::newRow("empty text, whole name") << fio << "" << true << false << false << 3 << 3 << info << NotFound;
    // A search from the cursor starts after the current member: from member 1, "ив" skips it and
    // finds member 3.
    QTest::newRow("from the cursor") << fio << "ив" << false << true << false << 1 << 3 << ""
                                     << "";
    // From the last member there is nothing after it, so even Smith itself is not found.
    QTest::newRow("from the cursor on the last member")
        << fio << "S" << false << true << false << 5 << 5 << info << NotFound;
    // A field that the store cannot look up gives the error caption with the store's text, and the
    // cursor stays put.
    QTest::newRow("age") << QStringLiteral("Возраст") << "30" << false << false << false << 3 << 3 << error
                         << Failed + "Field 'AGE' not found";
    QTest::newRow("group") << QStringLiteral("Группа") << "Ив" << false << true << false << 2 << 2 << error
                           << Failed + "Field 'GROUP_NAME' not found";
    QTest::newRow("typed field name") << QStringLiteral("Отдел") << "Ив" << false << false << false << 4 << 4 << error
                                      << Failed + "Field '' not found";
    // From the last member no row is left to scan, so the expected outcome is the not-found
    // information rather than the field error.
    QTest::newRow("age from the cursor on the last member")
        << QStringLiteral("Возраст") << "30" << false << true << false << 5 << 5 << info << NotFound;
}

namespace {

// Members 1 to 5 get keys 100 to 104 and the numbers in the comment of search_data; member 200
// lies in group 99 with a name that starts like Иванов, so finding it would show the search
// leaving the current group.
void searchMembers(ProgramFolder& folder, bool byNameDescending)
{
    Database& db = folder.db();
    insertGroup(db, GroupId, QStringLiteral("Группа"));
    const QStringList names{QStringLiteral("Иванов Иван Иванович"), QStringLiteral("Петров Пётр Петрович"),
                            QStringLiteral("Ивашкин Олег"), QStringLiteral("Богданов Иван"),
                            QStringLiteral("Smith John")};
    for (int i = 0; i < names.size(); ++i)
        insertMember(db, {100 + i, GroupId, i + 1, names[i], 1, 0, {}, 1, 0});
    insertMember(db, {200, OtherGroupId, 1, QStringLiteral("Иванцов из другой группы"), 1, 0, {}, 1, 0});
    openLists(folder.dm(), GroupId,
              byNameDescending ? QVector<OrderItem>{{QStringLiteral("FIO"), true}} : QVector<OrderItem>{});
}

// Reads the number of the member at the cursor of Main_DataModule's member list, the list the main
// window shows.
int currentNumber()
{
    return int(Main_DataModule->Men_Query.asInteger(QStringLiteral("NumberInList")));
}

} // namespace

void TestPeople::search()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, wholeWord);
    QFETCH(bool, fromCursor);
    QFETCH(bool, byNameDescending);
    QFETCH(int, start);
    QFETCH(int, current);
    QFETCH(QString, caption);
    QFETCH(QString, message);
    ProgramFolder folder;
    searchMembers(folder, byNameDescending);
    Dataset& men = folder.dm().Men_Query;
    QVERIFY(men.locate(QStringLiteral("NumberInList"), start));
    MessageRecorder messages;
    // Cleared just before OK, so the count covers only the notices sent by the search.
    QSignalSpy notices(&men, &Dataset::changed);
    int duringSearch = -1;
    int noticesOfSearch = -1;
    bool stayedOpen = false;
    bool cursorSelected = false;
    whenShown<TSearch_Form>([&](TSearch_Form* form) {
        typeInto(form, "Source_Edit", text);
        // The field box is an editable combo: its text is selected and deleted, then the field is
        // typed, so the row's field text stands alone.
        QLineEdit* fieldBox = child<QComboBox>(form, "SourceField_ComboBox")->lineEdit();
        fieldBox->selectAll();
        QTest::keyClick(fieldBox, Qt::Key_Delete);
        typeText(fieldBox, field);
        if (wholeWord)
            toggle(form, "WordFull_CheckBox");
        if (fromCursor)
            click(form, "TypeSearchCursor_RadioButton");
        notices.clear();
        click(form, "OK_Button");
        // The counts and states are read while the dialog is still open, before Escape closes it.
        noticesOfSearch = int(notices.count());
        duringSearch = currentNumber();
        stayedOpen = form->isVisible();
        cursorSelected = child<QRadioButton>(form, "TypeSearchCursor_RadioButton")->isChecked();
        // Escape closes the search dialog, which lets ExecuteSearch_Form return.
        QTest::keyClick(form, Qt::Key_Escape);
    });
    ExecuteSearch_Form();
    // A search leaves the dialog open, whether or not it found a member.
    QVERIFY(stayedOpen);
    QCOMPARE(duringSearch, current);
    QCOMPARE(currentNumber(), current); // where the main window finds the list
    // At most one notice is allowed, so the member grid is told of the result, not of every row
    // scanned.
    QVERIFY2(noticesOfSearch <= 1, "the member grid followed the scan");
    if (message.isEmpty()) {
        QVERIFY(messages.shown.isEmpty());
        // After a match the dialog switches to searching from the cursor, so the next search
        // continues past the member just found.
        QVERIFY(cursorSelected);
        return;
    }
    // A search that fails keeps whichever mode was chosen.
    QCOMPARE(cursorSelected, fromCursor); // the radio group keeps its choice
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].caption, caption);
    QCOMPARE(messages.shown[0].text, message);
}

void TestPeople::searchStepsThroughMatches()
{
    ProgramFolder folder;
    searchMembers(folder, false);
    // The cursor starts on member 2, which does not match "ив".
    QVERIFY(folder.dm().Men_Query.locate(QStringLiteral("NumberInList"), 2));
    MessageRecorder messages;
    QList<int> found;
    QStringList shownAfter;
    whenShown<TSearch_Form>([&](TSearch_Form* form) {
        typeInto(form, "Source_Edit", QStringLiteral("ив"));
        // Each press is checked at once, and the message record accumulates, so shownAfter holds
        // all the texts seen so far after each press.
        for (int press = 0; press < 3; ++press) {
            QTest::keyClick(child<QLineEdit>(form, "Source_Edit"), Qt::Key_Return); // Enter is "Искать"
            found.append(currentNumber());
            shownAfter.append(messages.texts().join(QLatin1Char('|')));
        }
        QVERIFY(child<QRadioButton>(form, "TypeSearchCursor_RadioButton")->isChecked());
        click(form, "Cancel_Button");
    });
    ExecuteSearch_Form();
    // First Enter searches from the top and finds member 1; the mode then switches to from the
    // cursor, so the second finds member 3; the third finds nothing after 3, and the cursor stays
    // there.
    QCOMPARE(found, (QList<int>{1, 3, 3}));
    QCOMPARE(shownAfter, (QStringList{QString(), QString(), NotFound}));
    QCOMPARE(currentNumber(), 3);
}

// Creates the application object that the dialogs need and runs every slot of TestPeople.
QTEST_MAIN(TestPeople)
#include "tst_people.moc"
