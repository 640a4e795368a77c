// Manual score entry, driven as a user drives it: the list it shows, the check of a typed score, the Enter walk,
// what OK stores in TEST and what the other ways out leave alone.

#include "app/MainFrm.h"
#include "assessment/InputTestData_Frm.h"
#include "assessment/ScoreRecords.h"
#include "people/PeopleRecords.h"
#include "support/TestSupport.h"
#include "widgets/DataGrid.h"
#include "widgets/DesignScale.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

using namespace TestSupport;

namespace {

constexpr qint32 DbId = 1;
constexpr qint32 GroupId = 7;
constexpr qint32 OtherGroupId = 8;
constexpr qint64 FirstMenId = 100;
const QString Caption = QStringLiteral("Оценивание - ");

// A group of `numbers.size()` participants with keys from FirstMenId on, numbered as given, and a one-member group
// beside it whose rows must never change.
struct Group
{
    // The second field of an OrderItem is true for a descending order, as
    // rowsByNumberAndMemberListUntouched uses it for names, so the default lists members by
    // NumberInList ascending.
    explicit Group(const QList<int>& numbers,
                   const QVector<OrderItem>& menOrder = {{QStringLiteral("NumberInList"), false}})
    {
        // Every row is written before any query opens, so the queries see them; the ids 1, 7 and 8
        // in these literals must match DbId, GroupId and OtherGroupId.
        Database& db = folder.db();
        db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'База')"));
        db.exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name) values (7, 1, 'Класс'), "
                               "(8, 1, 'Другая')"));
        for (int i = 0; i < numbers.size(); ++i)
            addMember(FirstMenId + i, GroupId, numbers[i], QStringLiteral("Член %1").arg(numbers[i]));
        // Member 900 rates itself in group 8, giving the row "8:900:900:0:0" that several tests
        // expect to find after OK stores a sheet in group 7.
        addMember(900, OtherGroupId, 1, QStringLiteral("Посторонний"));
        score(900, 900, OtherGroupId, 0, 0);
        // The current database is set before the group query opens, and group 7 is made current
        // before the member query opens, since open() later looks raters up in Men_Query.
        folder.dm().CurrentDB_ID = DbId;
        folder.dm().openGroupQuery({});
        folder.dm().Group_Query.locate(QStringLiteral("Group_ID"), GroupId);
        folder.dm().openMenQuery(menOrder);
    }
    void addMember(qint64 id, qint32 group, int number, const QString& fio)
    {
        folder.db().exec(QStringLiteral("insert into USER (Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert,"
                                        " Comments, IsMemberN, IsExpertN) values (:id, :g, :n, :fio, 1, 0, '', 1, 0)"),
                         {{QStringLiteral("id"), id},
                          {QStringLiteral("g"), group},
                          {QStringLiteral("n"), number},
                          {QStringLiteral("fio"), fio}});
    }
    // The rater goes into ID_Test and the rated member into ID_Men; Ball_C is the score the window
    // shows in column 2 and Ball_M the one in column 3.
    void score(qint64 rater, qint64 rated, qint32 group, int ballC, int ballM)
    {
        folder.db().exec(QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M)"
                                        " values (:g, :t, :m, :c, :b)"),
                         {{QStringLiteral("g"), group},
                          {QStringLiteral("t"), rater},
                          {QStringLiteral("m"), rated},
                          {QStringLiteral("c"), ballC},
                          {QStringLiteral("b"), ballM}});
    }
    // Every row of TEST, in stored order, as "group:rater:rated:C:M".
    QStringList testRows()
    {
        // Ordering by rowid keeps insertion order, so two snapshots compare equal only when no row
        // was added, removed or rewritten in between.
        Statement st(folder.db(),
                     QStringLiteral("select ID_Group, ID_Test, ID_Men, Ball_C, Ball_M from TEST order by rowid"));
        QStringList rows;
        while (st.step()) {
            QStringList fields;
            for (int i = 0; i < 5; ++i)
                fields.append(st.value(i).toString());
            rows.append(fields.join(QLatin1Char(':')));
        }
        return rows;
    }
    // The rater's sheet in the group as "rated:C:M", by rated member.
    QStringList sheet(qint64 rater)
    {
        // Group 7 is written into the query as GroupId; ordering by ID_Men makes expected sheets
        // follow member keys, not list numbers, which differ in
        // rowsByNumberAndMemberListUntouched.
        Statement st(folder.db(), QStringLiteral("select ID_Men, Ball_C, Ball_M from TEST where ID_Group = 7 and"
                                                 " ID_Test = :t order by ID_Men"));
        st.bind(QStringLiteral("t"), rater);
        QStringList rows;
        while (st.step())
            rows.append(
                QStringLiteral("%1:%2:%3").arg(st.value(0).toString(), st.value(1).toString(), st.value(2).toString()));
        return rows;
    }
    // Opens the window for `rater` (the current row of the member list becomes the rater) and runs `drive` on it.
    bool open(qint64 rater, const std::function<void(TInputTestData_Form*)>& drive)
    {
        Dataset& men = folder.dm().Men_Query;
        // A missing rater aborts the whole run with qFatal instead of failing just one test.
        if (!men.locate(QStringLiteral("Men_ID"), rater))
            qFatal("no rater %lld", rater);
        // The callback is registered before the window is run, because ExecuteInputTestData_Form
        // does not return until the window has closed.
        whenShown<TInputTestData_Form>([drive](TInputTestData_Form* form) {
            // A failed QVERIFY returns from this lambda only, so drive is skipped.
            QVERIFY(QTest::qWaitForWindowActive(form));
            drive(form);
        });
        // True only when the window was left with OK; tests wrap the call in QVERIFY for OK and in
        // QVERIFY(!...) for the other ways out.
        return ExecuteInputTestData_Form(GroupId, qint32(rater));
    }

    ProgramFolder folder;
};

DataGrid* gridOf(QWidget* form)
{
    return child<DataGrid>(form, "DataTest_Grid");
}

// The shown column as texts, top to bottom.
QStringList shownColumn(QWidget* form, int column)
{
    // Reads the model's display text, so damaged stored values such as "abc" or an empty score
    // come back as the grid shows them.
    const QAbstractItemModel* model = gridOf(form)->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, column).data().toString());
    return texts;
}

QPoint currentCell(QWidget* form)
{
    // The point holds the row in x and the column in y, so QPoint(1, 2) means row 1, column 2.
    const QModelIndex current = gridOf(form)->currentIndex();
    return {current.row(), current.column()};
}

// The four columns as the window shows them to `rater`, who then leaves with Отмена (none when it said OK).
QVector<QStringList> shownTo(Group& group, qint64 rater)
{
    QVector<QStringList> columns;
    // Columns 0 to 3 are the list number, the name and the two scores, as
    // rowsByNumberAndMemberListUntouched checks.
    const bool accepted = group.open(rater, [&](TInputTestData_Form* form) {
        for (int c = 0; c < 4; ++c)
            columns.append(shownColumn(form, c));
        click(form, "Cancel_But");
    });
    // An accidental OK yields an empty vector, whose value() calls give empty lists, so the
    // caller's comparisons fail.
    return accepted ? QVector<QStringList>() : columns;
}

// Types into the open cell editor (the typing replaces the shown score) and presses Enter.
void enter(QWidget* form, const QString& typed)
{
    DataGrid* grid = gridOf(form);
    // The grid already has an editor open on its current cell; tests type straight after
    // setCurrentCell, with no key to start editing.
    QVERIFY(grid->isEditing());
    typeText(grid->editor(), typed);
    QTest::keyClick(grid->editor(), Qt::Key_Return);
}

// The refusals of typed scores among the messages shown (the other messages are questions).
QStringList inputErrors(const MessageRecorder& messages)
{
    QStringList texts;
    for (const Messages::Request& request : messages.shown) {
        // Filtering by caption drops the confirmation questions, so tests that also pass a
        // short-sum question still count refusals alone.
        if (request.caption == Messages::InputErrorCaption)
            texts.append(request.text);
    }
    return texts;
}

} // namespace

class TestInputTestData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The main window's placement goes to a test folder, not the user's.
        QStandardPaths::setTestModeEnabled(true);
        initKoltraResources();
    }

    void typedScoreIsCheckedAgainstTheBound_data();
    void typedScoreIsCheckedAgainstTheBound();
    void emptiedCellKeepsItsScore();
    void scoresAreWholeNumbers_data();
    void scoresAreWholeNumbers();
    void sheetThatNoPassGivesIsConfirmed_data();
    void sheetThatNoPassGivesIsConfirmed();
    void raterWithoutRowsSeesZerosThenStoredScores();
    void earlierRowsAreShownAndReplaced();
    void waysOutWithoutOkStoreNothing_data();
    void waysOutWithoutOkStoreNothing();
    void enterWalksTheScoresToOk();
    void rowsByNumberAndMemberListUntouched();
    void raterRemovedMeanwhile();
    void sheetChangedMeanwhile_data();
    void sheetChangedMeanwhile();
    void damagedRowsAreMarkedAndNotStored();
    void readOnlyStoreIsExplained();
    void windowFitsLongNames();
    void openedFromTheMainWindow();
};

// The bound is twice the number of other members: 5 members give 2 × 4 = 8, and a single member
// gives 0.
void TestInputTestData::typedScoreIsCheckedAgainstTheBound_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty when taken
    QTest::newRow("5 members, 8 taken") << 5 << 2 << "8" << QString();
    QTest::newRow("5 members, 9 refused") << 5 << 2 << "9"
                                          << "Неверная оценка! Оценка не должна превышать 8";
    QTest::newRow("5 members, moral 9 refused") << 5 << 3 << "9"
                                                << "Неверная оценка! Оценка не должна превышать 8";
    // 999999999 still fits in an int, so it reaches the bound check and gets the same refusal.
    QTest::newRow("5 members, huge refused") << 5 << 2 << "999999999"
                                             << "Неверная оценка! Оценка не должна превышать 8";
    QTest::newRow("1 member, 0 taken") << 1 << 3 << "0" << QString();
    QTest::newRow("1 member, 1 refused") << 1 << 2 << "1"
                                         << "Неверная оценка! Оценка не должна превышать 0";
}

void TestInputTestData::typedScoreIsCheckedAgainstTheBound()
{
    QFETCH(int, members);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QList<int> numbers;
    for (int i = 1; i <= members; ++i)
        numbers.append(i);
    Group group(numbers);
    const int old = members - 1; // half the bound: neither 0 nor the typed value
    // Each member gets a row, so the stored sheet must keep exactly `members` rows.
    for (int i = 0; i < members; ++i)
        group.score(FirstMenId, FirstMenId + i, GroupId, old, old);
    MessageRecorder messages;
    QPoint afterEnter;
    QString shownAfter;
    // The cell is chosen with setCurrentCell, which opens its editor for enter().
    QVERIFY(group.open(FirstMenId, [&](TInputTestData_Form* form) {
        gridOf(form)->setCurrentCell(0, column);
        enter(form, typed);
        afterEnter = currentCell(form);
        shownAfter = gridOf(form)->model()->index(0, column).data().toString();
        click(form, "OK_But");
    }));
    const bool taken = refusal.isEmpty();
    if (taken) {
        QVERIFY(inputErrors(messages).isEmpty());
        QCOMPARE(shownAfter, typed);
        // Down the column, or from the last row to the next column's top or to OK.
        if (members > 1)
            QCOMPARE(afterEnter, QPoint(1, column));
    } else {
        // When the score is refused the sums stay at a full pass (five rows of 4 give 20 = 5 × 4),
        // so OK asks no question and the refusal is the first message shown.
        QCOMPARE(inputErrors(messages).size(), 1);
        QCOMPARE(messages.shown[0].caption, QStringLiteral("Ошибка ввода"));
        QCOMPARE(messages.shown[0].text, refusal);
        QCOMPARE(messages.shown[0].icon, Messages::Icon::None);
        QCOMPARE(messages.shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(afterEnter, QPoint(0, column)); // stays on the refused cell
        QCOMPARE(shownAfter, QString::number(old));
    }
    // Only the edited column changes; the other score of the first row keeps the old value.
    const QString stored = taken ? typed : QString::number(old);
    const QString first = QStringLiteral("%1:%2:%3")
                              .arg(FirstMenId)
                              .arg(column == 2 ? stored : QString::number(old))
                              .arg(column == 3 ? stored : QString::number(old));
    QCOMPARE(group.sheet(FirstMenId).value(0), first);
    QCOMPARE(group.sheet(FirstMenId).size(), members);
}

void TestInputTestData::emptiedCellKeepsItsScore()
{
    Group group({1, 2, 3});
    group.score(FirstMenId, FirstMenId + 1, GroupId, 3, 2);
    MessageRecorder messages;
    QString editorText;
    QPoint afterEnter;
    QVERIFY(group.open(FirstMenId, [&](TInputTestData_Form* form) {
        // Row 1, column 2 holds 3 from the earlier row; Backspace empties the editor and Enter
        // brings the 3 back without a refusal and without moving on.
        gridOf(form)->setCurrentCell(1, 2);
        QTest::keyClick(gridOf(form)->editor(), Qt::Key_Backspace);
        QTest::keyClick(gridOf(form)->editor(), Qt::Key_Return);
        editorText = gridOf(form)->editor()->text();
        afterEnter = currentCell(form);
        // Emptied again and OK: refused the same way, and the window stays until OK finds a score in every cell.
        QTest::keyClick(gridOf(form)->editor(), Qt::Key_Backspace);
        click(form, "OK_But");
        QVERIFY(form->isVisible());
        click(form, "OK_But");
    }));
    QVERIFY(inputErrors(messages).isEmpty());
    QCOMPARE(editorText, QStringLiteral("3"));
    QCOMPARE(afterEnter, QPoint(1, 2));
    // Unscored members are stored as 0:0; the ability sum of 3 is short of the 6 a pass gives, but
    // the question it raises is not an input error.
    QCOMPARE(group.sheet(FirstMenId), (QStringList{"100:0:0", "101:3:2", "102:0:0"}));
}

void TestInputTestData::scoresAreWholeNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<int>("refusals");
    QTest::addColumn<QString>("stored"); // the cell held 6
    // A refused key takes back the typing: what follows it starts a new score, so "1,2" can never become 12.
    QTest::newRow("whole number") << "12" << false << 0 << "12";
    // Traced: "1" is taken, "," is refused and takes the 1 back, then "2" starts a new score, so
    // one refusal and 2 is stored; "-3" goes the same way and leaves 3.
    QTest::newRow("decimal comma") << "1,2" << false << 1 << "2";
    QTest::newRow("decimal point") << "7.5" << false << 1 << "5";
    QTest::newRow("negative") << "-3" << false << 1 << "3";
    QTest::newRow("letters") << "abc" << false << 3 << "6";
    QTest::newRow("Cyrillic letter") << "1б" << false << 1 << "6";
    // A pasted text is checked as a whole: "7,5" is refused once and the cell keeps its 6, while a
    // pasted "12" is taken.
    QTest::newRow("pasted fraction") << "7,5" << true << 1 << "6";
    QTest::newRow("pasted whole number") << "12" << true << 0 << "12";
}

void TestInputTestData::scoresAreWholeNumbers()
{
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(int, refusals);
    QFETCH(QString, stored);
    Group group({1, 2, 3, 4, 5, 6, 7, 8}); // the bound is 14
    // The rater's own row holds 6 in both columns; only column 2 is edited, so the stored row
    // always ends in ":6".
    group.score(FirstMenId, FirstMenId, GroupId, 6, 6);
    MessageRecorder messages;
    QVERIFY(group.open(FirstMenId, [&](TInputTestData_Form* form) {
        // At opening the editor sits on row 0, column 2, where typing starts.
        QLineEdit* editor = gridOf(form)->editor();
        if (pasted) {
            QGuiApplication::clipboard()->setText(typed);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        } else {
            typeText(editor, typed);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        click(form, "OK_But");
    }));
    QCOMPARE(inputErrors(messages),
             QStringList(refusals, QStringLiteral("Оценка — целое число от 0 до 14. Дробные и отрицательные числа и "
                                                  "буквы не допускаются.")));
    QCOMPARE(group.sheet(FirstMenId).value(0), QStringLiteral("100:%1:6").arg(stored));
}

void TestInputTestData::sheetThatNoPassGivesIsConfirmed_data()
{
    QTest::addColumn<QStringList>("abilities");
    QTest::addColumn<QStringList>("morals");
    QTest::addColumn<QString>("question"); // empty: stored without one
    // Three members: every pass gives 3 × 2 = 6 points on each criterion.
    QTest::newRow("as a pass gives") << QStringList{"4", "2", "0"} << QStringList{"1", "1", "4"} << QString();
    QTest::newRow("abilities short")
        << QStringList{"2", "2", "1"} << QStringList{"2", "2", "2"}
        << "Сумма оценок по критерию «Способности» равна 5, а полное оценивание дает 6. Сохранить оценки все равно?";
    QTest::newRow("both off") << QStringList{"4", "4", "4"} << QStringList{"0", "0", "0"}
                              << "Сумма оценок по критерию «Способности» равна 12, а полное оценивание дает 6. "
                                 "Сумма оценок по критерию «Моральные качества» равна 0, а полное оценивание дает 6. "
                                 "Сохранить оценки все равно?";
}

void TestInputTestData::sheetThatNoPassGivesIsConfirmed()
{
    QFETCH(QStringList, abilities);
    QFETCH(QStringList, morals);
    QFETCH(QString, question);
    Group group({1, 2, 3});
    MessageRecorder messages;
    // The first question is answered No and the second Yes.
    messages.answers << QMessageBox::No << QMessageBox::Yes;
    QStringList shownAfterNo;
    QVERIFY(group.open(FirstMenId, [&](TInputTestData_Form* form) {
        // Six Enters walk column 2 from top to bottom and then column 3, so the values land in
        // that order.
        for (const QString& score : abilities + morals)
            enter(form, score);
        click(form, "OK_But");
        // Without a question the first OK has already stored and closed the window.
        if (question.isEmpty())
            return;
        // No: the window stays, with what was typed, and nothing is stored.
        QVERIFY(form->isVisible());
        shownAfterNo = shownColumn(form, 2) + shownColumn(form, 3);
        QCOMPARE(group.sheet(FirstMenId), QStringList());
        click(form, "OK_But"); // Yes
    }));
    if (question.isEmpty()) {
        QVERIFY(messages.shown.isEmpty());
    } else {
        QCOMPARE(messages.texts(), (QStringList{question, question}));
        QCOMPARE(messages.shown[0].caption, QStringLiteral("Подтверждение"));
        // No is the default button, so pressing Enter at the question leaves nothing stored.
        QCOMPARE(messages.shown[0].defaultButton, QMessageBox::No);
        QCOMPARE(shownAfterNo, abilities + morals);
    }
    QCOMPARE(group.sheet(FirstMenId), (QStringList{QStringLiteral("100:%1:%2").arg(abilities[0], morals[0]),
                                                   QStringLiteral("101:%1:%2").arg(abilities[1], morals[1]),
                                                   QStringLiteral("102:%1:%2").arg(abilities[2], morals[2])}));
}

void TestInputTestData::raterWithoutRowsSeesZerosThenStoredScores()
{
    Group group({1, 2, 3, 4});
    group.score(FirstMenId + 1, FirstMenId, GroupId, 6, 6); // another rater's row
    MessageRecorder messages;                               // the sums are short: stored all the same
    // The other rater's row was inserted last, so it is the last row in rowid order.
    const QString otherRow = group.testRows().last();
    QString caption;
    QStringList abilities, morals;
    // The rater is the third member; four members give a bound of 6, so 6 is taken.
    QVERIFY(group.open(FirstMenId + 2, [&](TInputTestData_Form* form) {
        caption = form->windowTitle();
        abilities = shownColumn(form, 2);
        morals = shownColumn(form, 3);
        QCOMPARE(currentCell(form), QPoint(0, 2)); // the first score is where typing starts
        enter(form, QStringLiteral("6"));
        enter(form, QStringLiteral("5"));
        // Row 3, column 3 is reached without Enter, so its 2 is still in the editor when OK is
        // clicked.
        gridOf(form)->setCurrentCell(3, 3);
        typeText(gridOf(form)->editor(), QStringLiteral("2"));
        click(form, "OK_But"); // writes the cell still being typed
    }));
    QCOMPARE(caption, Caption + QStringLiteral("Член 3"));
    QCOMPARE(abilities, QStringList(4, QStringLiteral("0")));
    QCOMPARE(morals, QStringList(4, QStringLiteral("0")));
    // A row for every member, zeros included.
    QCOMPARE(group.sheet(FirstMenId + 2), (QStringList{"100:6:0", "101:5:0", "102:0:0", "103:0:2"}));
    QVERIFY(group.testRows().contains(otherRow));

    // Reopening shows the stored rows instead of zeros.
    const QVector<QStringList> reopened = shownTo(group, FirstMenId + 2);
    QCOMPARE(reopened.value(2), (QStringList{"6", "5", "0", "0"}));
    QCOMPARE(reopened.value(3), (QStringList{"0", "0", "0", "2"}));
}

void TestInputTestData::earlierRowsAreShownAndReplaced()
{
    // A pass left rows for three of four members; a stray row in another group does not belong to this sheet.
    Group group({1, 2, 3, 4});
    MessageRecorder messages; // the sums are short: stored all the same
    // Rater 100 has rows for members 100, 101 and 103; member 102 has none and is shown as 0.
    group.score(FirstMenId, FirstMenId, GroupId, 1, 2);
    group.score(FirstMenId, FirstMenId + 1, GroupId, 3, 4);
    group.score(FirstMenId, FirstMenId + 3, GroupId, 5, 6);
    // This row belongs to rater 101 and must come through rater 100's OK unchanged.
    group.score(FirstMenId + 1, FirstMenId, GroupId, 6, 6);
    QStringList abilities, morals;
    QVERIFY(group.open(FirstMenId, [&](TInputTestData_Form* form) {
        abilities = shownColumn(form, 2);
        morals = shownColumn(form, 3);
        // Only member 101's moral score goes to 0, so the stored rows keep every other shown value
        // and add a 0:0 row for member 102.
        gridOf(form)->setCurrentCell(1, 3);
        enter(form, QStringLiteral("0"));
        click(form, "OK_But");
    }));
    QCOMPARE(abilities, (QStringList{"1", "3", "0", "5"}));
    QCOMPARE(morals, (QStringList{"2", "4", "0", "6"}));
    QCOMPARE(group.sheet(FirstMenId), (QStringList{"100:1:2", "101:3:0", "102:0:0", "103:5:6"}));
    QCOMPARE(group.sheet(FirstMenId + 1), (QStringList{"100:6:6"}));
    QVERIFY(group.testRows().contains(QStringLiteral("8:900:900:0:0")));
}

void TestInputTestData::waysOutWithoutOkStoreNothing_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Отмена") << "button";
    QTest::newRow("Enter on a focused Отмена") << "Enter";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close box") << "close";
}

// Each data row leaves twice: once untouched, when no question may appear, and once after typing,
// when the answers No and then Yes are used up.
void TestInputTestData::waysOutWithoutOkStoreNothing()
{
    QFETCH(QString, way);
    Group group({1, 2, 3});
    group.score(FirstMenId, FirstMenId, GroupId, 1, 1);
    group.score(FirstMenId, FirstMenId + 2, GroupId, 2, 2);
    // The snapshot is taken after both scores are written; every way out must leave TEST equal to
    // it.
    const QStringList before = group.testRows();
    const QString discard = QStringLiteral("Введенные оценки не сохранены. Закрыть окно без сохранения?");
    MessageRecorder messages;
    messages.answers << QMessageBox::No << QMessageBox::Yes;
    // The same lambda serves both passes, so each way out is tried with and without changes.
    const auto leave = [&](TInputTestData_Form* form) {
        if (way == QLatin1String("button")) {
            click(form, "Cancel_But");
        } else if (way == QLatin1String("Enter")) {
            auto* cancel = child<QPushButton>(form, "Cancel_But");
            // Tab focus moves the default away from OK, so Return presses Отмена.
            cancel->setFocus(Qt::TabFocusReason);
            // OK is the default only while no other button has the focus.
            QVERIFY(!child<QPushButton>(form, "OK_But")->isDefault());
            QTest::keyClick(cancel, Qt::Key_Return);
        } else if (way == QLatin1String("Esc")) {
            // The first Esc takes back the typing.
            const qsizetype asked = messages.shown.size();
            // Up to two Esc presses: the loop stops as soon as a question appears or the window is
            // hidden, whether the first press only took back the typing or already closed the
            // window.
            for (int i = 0; i < 2 && messages.shown.size() == asked && form->isVisible(); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            form->close();
        }
    };
    // Opening again after leaving reloads the rater's stored rows, so the second pass starts from
    // the same sheet.
    QVERIFY(!group.open(FirstMenId, [&](TInputTestData_Form* form) {
        // Unchanged, every way out closes at once.
        leave(form);
        QVERIFY(!form->isVisible());
        QVERIFY(messages.shown.isEmpty());
    }));
    QVERIFY(!group.open(FirstMenId, [&](TInputTestData_Form* form) {
        // Rows 0 and 1 of column 2 get 4 and 3; the third value stays in the editor.
        enter(form, QStringLiteral("4"));
        enter(form, QStringLiteral("3"));
        // A score still being typed, even one above the bound, is neither checked nor stored (a button that takes
        // the focus from the grid writes it, so that one is typed within the bound).
        typeText(gridOf(form)->editor(), way == QLatin1String("Enter") ? QStringLiteral("2") : QStringLiteral("9"));
        leave(form);
        // No: back in the grid with the typed scores.
        QVERIFY(form->isVisible());
        QCOMPARE(shownColumn(form, 2).mid(0, 2), (QStringList{"4", "3"}));
        QVERIFY(gridOf(form)->isAncestorOf(QApplication::focusWidget()));
        leave(form); // Yes
        QVERIFY(!form->isVisible());
    }));
    // Exactly two questions in all: the No and the Yes of the changed pass, none from the
    // unchanged one.
    QCOMPARE(messages.texts(), (QStringList{discard, discard}));
    QCOMPARE(messages.shown[0].caption, QStringLiteral("Подтверждение"));
    QCOMPARE(messages.shown[0].defaultButton, QMessageBox::No);
    QCOMPARE(group.testRows(), before);
}

void TestInputTestData::enterWalksTheScoresToOk()
{
    Group group({1, 2, 3});
    MessageRecorder messages;
    QVector<QPoint> path;
    bool okFocused = false;
    QStringList storedAtOk;
    // Rater 101 among three members has a bound of 2 × 2 = 4.
    QVERIFY(group.open(FirstMenId + 1, [&](TInputTestData_Form* form) {
        // Traced from (0,2): 1, 2 and 3 fill column 2, the Enter on the last row goes to (0,3), 9
        // is refused in place, and 4, 2 and 3 fill column 3, the last Enter moving the focus to
        // OK.
        for (const QString& typed : {"1", "2", "3", "9", "4", "2", "3"}) {
            enter(form, typed);
            path.append(currentCell(form));
        }
        okFocused = child<QPushButton>(form, "OK_But")->hasFocus();
        // Captured before OK is pressed: walking the cells with Enter writes nothing to TEST.
        storedAtOk = group.testRows();
        QVERIFY(form->isVisible());
        QTest::keyClick(child<QPushButton>(form, "OK_But"), Qt::Key_Return);
    }));
    // 9 is above the bound of 4: refused, and the walk stays on that cell.
    QCOMPARE(path, (QVector<QPoint>{{1, 2}, {2, 2}, {0, 3}, {0, 3}, {1, 3}, {2, 3}, {2, 3}}));
    QCOMPARE(inputErrors(messages), QStringList{"Неверная оценка! Оценка не должна превышать 4"});
    QVERIFY(okFocused);
    QCOMPARE(storedAtOk, QStringList{"8:900:900:0:0"});
    QCOMPARE(group.sheet(FirstMenId + 1), (QStringList{"100:1:4", "101:2:2", "102:3:3"}));
}

void TestInputTestData::rowsByNumberAndMemberListUntouched()
{
    // Keys and numbers in different orders, the member list sorted by name descending.
    Group group({3, 1, 4, 2}, {{QStringLiteral("FIO"), true}});
    Dataset& men = group.folder.dm().Men_Query;
    // The rater is key 103, number 2, shown as "Член 2".
    const QVector<QStringList> shown = shownTo(group, FirstMenId + 3);
    QCOMPARE(shown.value(0), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(shown.value(1), (QStringList{"Член 1", "Член 2", "Член 3", "Член 4"}));
    // The rater (key 103, number 2) is still selected, the list's order kept, the rater's rows no longer open.
    QCOMPARE(men.asInteger(QStringLiteral("Men_ID")), FirstMenId + 3);
    // recNo counts from 1 here: "Член 2" is third in the descending name order.
    QCOMPARE(men.recNo(), 3); // "Член 4", "Член 3", "Член 2", "Член 1"
    QVERIFY(!men.controlsDisabled());
    // Closing the window closes ListTest_Query and drops the InputDataTest table from the attached
    // schema named Memory.
    QVERIFY(!group.folder.dm().ListTest_Query.isOpen());
    QVERIFY(!group.folder.db()
                 .scalar(QStringLiteral("select count(*) from Memory.sqlite_master where name = 'InputDataTest'"))
                 .toBool());
}

void TestInputTestData::raterRemovedMeanwhile()
{
    // With two members the bound and a pass's sum are both 2.
    Group group({1, 2});
    MessageRecorder messages;
    QVERIFY(!group.open(FirstMenId, [&](TInputTestData_Form* form) {
        enter(form, QStringLiteral("2"));
        // The member is removed through the same database while the window is open; OK must then
        // not write a sheet for a rater who is gone.
        PeopleRecords::removeMember(group.folder.db(), GroupId, qint32(FirstMenId)); // another copy of the program
        click(form, "OK_But");
    }));
    QCOMPARE(messages.texts().constLast(), PeopleRecords::MemberGone); // after the question on the short sums
    // Nothing of the rater is written; only the other group's row remains.
    QCOMPARE(group.testRows(), QStringList{"8:900:900:0:0"});
}

void TestInputTestData::sheetChangedMeanwhile_data()
{
    QTest::addColumn<bool>("showNew");
    QTest::newRow("Да: the new scores are shown, nothing written") << true;
    QTest::newRow("Нет: the typed scores replace the new ones") << false;
}

// Another copy of the program (a connection of its own on the same folder) stores the rater's sheet while the window
// is open: OK must not bring the window's sheet back over it without asking.
void TestInputTestData::sheetChangedMeanwhile()
{
    QFETCH(bool, showNew);
    // Two members: the bound and each criterion's pass sum are 2, so the typed sheet raises no
    // short-sum question and the change question is the only message.
    Group group({1, 2});
    group.score(FirstMenId, FirstMenId, GroupId, 1, 1);
    group.score(FirstMenId, FirstMenId + 1, GroupId, 1, 1);
    const QStringList newer{"100:0:2", "101:2:0"};
    MessageRecorder messages;
    messages.answers.enqueue(showNew ? QMessageBox::Yes : QMessageBox::No);
    QStringList storedAtQuestion, shownAtQuestion, shownAfter;
    // The hook runs as the question is shown, capturing what is stored and what is shown at that
    // moment.
    messages.onShow = [&](const Messages::Request&) {
        storedAtQuestion = group.sheet(FirstMenId);
        if (auto* form = shownWindow<TInputTestData_Form>())
            shownAtQuestion = shownColumn(form, 2) + shownColumn(form, 3);
    };
    bool openAfterOk = false;
    const bool accepted = group.open(FirstMenId, [&](TInputTestData_Form* form) {
        // Column 2 gets 2 and 0 and column 3 gets 0 and 2, the mirror of what the other connection
        // stores.
        for (const char* typed : {"2", "0", "0", "2"})
            enter(form, QString::fromLatin1(typed));
        // A second connection on the folder's DB file, so the change does not reach the window
        // through its own connection.
        Database other;
        other.connect(QDir(group.folder.path()).filePath(QStringLiteral("DB")));
        ScoreRecords::replaceSheet(other, GroupId, qint32(FirstMenId), {{100, 0, 2}, {101, 2, 0}});
        click(form, "OK_But");
        openAfterOk = form->isVisible();
        shownAfter = shownColumn(form, 2) + shownColumn(form, 3);
        if (form->isVisible())
            click(form, "Cancel_But"); // nothing typed since the new scores came: closes without asking
    });
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].caption, QStringLiteral("Оценки изменились"));
    QCOMPARE(messages.shown[0].defaultButton, QMessageBox::Yes);
    QCOMPARE(storedAtQuestion, newer);
    QCOMPARE(shownAtQuestion, (QStringList{"2", "0", "0", "2"}));
    // Yes keeps the window open showing the new scores, so Cancel leaves it and open returns
    // false; No lets OK store the typed sheet and close.
    QCOMPARE(accepted, !showNew);
    QCOMPARE(openAfterOk, showNew);
    if (showNew) {
        QCOMPARE(shownAfter, (QStringList{"0", "2", "2", "0"}));
        QCOMPARE(group.sheet(FirstMenId), newer);
    } else {
        QCOMPARE(group.sheet(FirstMenId), (QStringList{"100:2:0", "101:0:2"}));
    }
}

// Rows no pass or entry writes: an empty score, a text, numbers out of range, two rows for one member.
void TestInputTestData::damagedRowsAreMarkedAndNotStored()
{
    // Rater 100: member 100 has an empty and an out-of-range score, member 101 a text and a
    // negative number, and member 102 two rows.
    Group group({1, 2, 3});
    Database& db = group.folder.db();
    db.exec(QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M) values"
                           " (7, 100, 100, NULL, 999), (7, 100, 101, 'abc', -1), (7, 100, 102, 3, 2),"
                           " (7, 100, 102, 1, 1)"));
    // Taken after the damaged rows are in, so a refused OK must leave even them as they are.
    const QStringList before = group.testRows();
    MessageRecorder messages;
    QStringList notes, abilities, morals, refusals;
    QVector<bool> marked;
    QStringList storedWhileRefused;
    bool openAfterOk = false;
    QPoint cellAfterOk;
    QVERIFY(group.open(FirstMenId, [&](TInputTestData_Form* form) {
        DataGrid* grid = gridOf(form);
        abilities = shownColumn(form, 2);
        morals = shownColumn(form, 3);
        // Cells are read row by row, columns 1 to 3, so notes and marked hold row × 3 + (column −
        // 1); index 6 is the name of member 102.
        for (int row = 0; row < 3; ++row) {
            for (int column = 1; column < 4; ++column) {
                notes.append(grid->model()->index(row, column).data(Qt::AccessibleDescriptionRole).toString());
                // A cell counts as marked when its background differs from the palette's base
                // colour.
                marked.append(grid->cellBackground(row, column) != grid->palette().color(QPalette::Base));
            }
        }
        click(form, "OK_But");
        openAfterOk = form->isVisible();
        cellAfterOk = currentCell(form);
        refusals = inputErrors(messages);
        storedWhileRefused = group.testRows();
        // Corrections chosen so each column sums to 6, the pass total of three members, so the
        // second OK asks nothing.
        const QList<std::tuple<int, int, const char*>> corrections{{0, 2, "2"}, {0, 3, "2"}, {1, 2, "1"}, {1, 3, "2"}};
        for (const auto& [row, column, typed] : corrections) {
            grid->setCurrentCell(row, column);
            enter(form, QString::fromLatin1(typed));
        }
        click(form, "OK_But");
    }));
    QCOMPARE(abilities, (QStringList{"", "abc", "3"}));
    QCOMPARE(morals, (QStringList{"999", "-1", "2"}));
    // Name, Способности, Моральные качества of each row.
    QCOMPARE(marked, (QVector<bool>{false, true, true, false, true, true, true, false, false}));
    QCOMPARE(notes[1], QStringLiteral("Эта оценка повреждена: оценка не записана."));
    QCOMPARE(notes[2], QStringLiteral("Эта оценка повреждена: число 999 вне пределов от 0 до 4."));
    QCOMPARE(notes[4], QStringLiteral("Эта оценка повреждена: вместо целого числа записано «abc»."));
    QCOMPARE(notes[5], QStringLiteral("Эта оценка повреждена: число -1 вне пределов от 0 до 4."));
    QVERIFY2(notes[6].contains(QStringLiteral("несколько раз (строк: 2)")), qPrintable(notes[6]));
    QVERIFY(notes[7].isEmpty());
    QVERIFY(openAfterOk);
    // A refused OK puts the current cell on the first damaged score, row 0, column 2.
    QCOMPARE(cellAfterOk, QPoint(0, 2));
    QCOMPARE(refusals, QStringList{QStringLiteral(
                           "Оценка участника «Член 1» по критерию «Способности» повреждена: оценка не записана. Введите "
                           "верную оценку (целое число от 0 до 4) и нажмите OK еще раз.")});
    QCOMPARE(storedWhileRefused, before);
    // Member 102 ends with one row holding the shown 3 and 2; the second stored row is gone.
    QCOMPARE(group.sheet(FirstMenId), (QStringList{"100:2:2", "101:1:2", "102:3:2"}));
}

void TestInputTestData::readOnlyStoreIsExplained()
{
    // Two members: the bound and each criterion's pass sum are 2, and the typed 2, 0, 1, 1 make
    // both sums 2, so the write error is the only message.
    Group group({1, 2});
    const QStringList before = group.testRows();
    MessageRecorder messages;
    bool stayedOpen = false;
    QVERIFY(!group.open(FirstMenId, [&](TInputTestData_Form* form) {
        enter(form, QStringLiteral("2"));
        enter(form, QStringLiteral("0"));
        enter(form, QStringLiteral("1"));
        enter(form, QStringLiteral("1"));
        // As with a DB folder the user may not write to: SQLite refuses every write with its own English text.
        group.folder.db().exec(QStringLiteral("PRAGMA query_only = 1"));
        click(form, "OK_But");
        stayedOpen = form->isVisible();
        // Writing is allowed again before the window is closed.
        group.folder.db().exec(QStringLiteral("PRAGMA query_only = 0"));
        // done(Rejected) closes directly, without the discard question, so open returns false.
        form->done(QDialog::Rejected);
    }));
    QVERIFY(stayedOpen);
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Не удалось сохранить данные: папка базы данных недоступна для "
                                        "записи. Проверьте права на папку DB.\n\n"
                                        "attempt to write a readonly database")});
    QCOMPARE(messages.shown[0].caption, QStringLiteral("Ошибка"));
    QCOMPARE(group.testRows(), before);
}

void TestInputTestData::windowFitsLongNames()
{
    Group group({1, 2});
    const QString longName = QStringLiteral("Константинопольский Александр Вениаминович");
    // The new name reaches the list only after the member query is opened again.
    group.folder.db().exec(QStringLiteral("update USER set FIO = :fio where Men_ID = 101"),
                           {{QStringLiteral("fio"), longName}});
    group.folder.dm().openMenQuery({});
    QVERIFY(!group.open(FirstMenId, [&](TInputTestData_Form* form) {
        // The design size is scaled to the window's font; the window may be larger but not
        // smaller.
        const QSize design = DesignScale::scaled(QSize(439, 495), form->font());
        QVERIFY(form->width() >= design.width() && form->height() >= design.height());
        // The window opens at its minimum size, so it cannot be shrunk below what it first shows.
        QCOMPARE(form->minimumSize(), form->size());
        DataGrid* grid = gridOf(form);
        // The name column is wider than the long name's text.
        QVERIFY(grid->columnWidth(1) > grid->fontMetrics().horizontalAdvance(longName));
        QVERIFY(form->width() <= std::max(design.width(), grid->fittingWidth() + 60)); // and no wider than that
        int columns = 0;
        for (int c = 0; c < 4; ++c)
            columns += grid->columnWidth(c);
        QVERIFY(columns <= grid->viewport()->width()); // no column pushed out of sight
        // The buttons at the bottom right, OK first.
        auto* ok = child<QPushButton>(form, "OK_But");
        auto* cancel = child<QPushButton>(form, "Cancel_But");
        QVERIFY(ok->isDefault());
        QVERIFY(ok->geometry().right() < cancel->geometry().left());
        QVERIFY(cancel->geometry().right() > form->width() - 20);
        QVERIFY(ok->geometry().top() > grid->mapTo(form, QPoint(0, grid->height())).y());
        // The window grows, and the grid with it.
        const int gridHeight = grid->height();
        // Grows the window by 50 by 80 pixels; the grid must take at least all 80 in height, and
        // QTRY_VERIFY waits for the layout to settle.
        form->resize(form->width() + 50, form->height() + 80);
        QTRY_VERIFY(grid->height() >= gridHeight + 80);
        QTest::keyClick(grid->editor(), Qt::Key_Escape);
    }));
}

void TestInputTestData::openedFromTheMainWindow()
{
    Group group({1, 2, 3});
    // Rater 101 already has a row for member 100; the window must show it, not zeros.
    group.score(FirstMenId + 1, FirstMenId, GroupId, 4, 3);
    MessageRecorder messages; // the sums are short: stored all the same
    auto main = std::make_unique<TMain_Form>();
    main->show();
    // Locating the group row moves the member list to that group, which the next locate needs.
    QVERIFY(group.folder.dm().Group_Query.locate(QStringLiteral("Group_ID"), GroupId)); // the list follows
    Dataset& men = group.folder.dm().Men_Query;
    QVERIFY(men.locate(QStringLiteral("Men_ID"), FirstMenId + 1));
    QString caption;
    QStringList abilities;
    // Registered before the trigger, since the action runs the window until it closes.
    whenShown<TInputTestData_Form>([&](TInputTestData_Form* form) {
        caption = form->windowTitle();
        abilities = shownColumn(form, 2);
        click(form, "OK_But");
    });
    // The action opens the window for the member current in Men_Query, here key 101, "Член 2".
    main->InputDataTest_Action->trigger();
    QCOMPARE(caption, Caption + QStringLiteral("Член 2"));
    QCOMPARE(abilities, (QStringList{"4", "0", "0"}));
    QCOMPARE(group.sheet(FirstMenId + 1), (QStringList{"100:4:3", "101:0:0", "102:0:0"}));
    // The member list keeps the rater as its current row after the window closes.
    QCOMPARE(men.asInteger(QStringLiteral("Men_ID")), FirstMenId + 1);
    main->close();
}

// QTEST_MAIN builds the application object the widgets and clipboard need and runs every private
// slot in order.
QTEST_MAIN(TestInputTestData)
#include "tst_inputtestdata.moc"
