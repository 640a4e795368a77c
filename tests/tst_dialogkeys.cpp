// The keyboard in the dialogs: a focused button does its own job on Enter and Space, never the default button's.

#include "databases/DBEdit_Frm.h"
#include "databases/DB_Frm.h"
#include "databases/Password_Frm.h"
#include "people/AddGroup_Frm.h"
#include "people/AddTester_Frm.h"
#include "people/Sour_Frm.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>
#include <QtTest>

using namespace TestSupport;

namespace {

// Matches the DB_ID that fillStore inserts; the current database is set from it.
constexpr qint32 DbId = 1;
// Matches the group inserted by fillStore; it locates the group and gives the member dialog its
// group.
constexpr qint32 GroupId = 7;

// Every row of every table file, so that any write shows as a difference.
QStringList storeContents(Database& db)
{
    QStringList rows;
    // GROUP is quoted because it is an SQL keyword. Each row is prefixed with its table name, so
    // equal rows from two tables still count as different entries.
    for (const char* table : {"DB", "\"GROUP\"", "USER", "TEST"}) {
        Statement st(db, QStringLiteral("select * from %1").arg(QLatin1String(table)));
        while (st.step()) {
            QStringList fields;
            // Every column is turned into text and joined with '|', so a change in any field
            // changes the row's string.
            for (int i = 0; i < st.columnCount(); ++i)
                fields.append(st.value(i).toString());
            rows.append(QLatin1String(table) + QLatin1Char(':') + fields.join(QLatin1Char('|')));
        }
    }
    return rows;
}

// A database with one group of two members, the group and its first member current in the lists.
void fillStore(TMain_DataModule& dm)
{
    Database& db = dm.Main_Database;
    db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'База')"));
    db.exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name) values (7, 1, 'Группа')"));
    db.exec(QStringLiteral("insert into USER (Men_ID, Group_ID, NumberInList, FIO, IsMember, IsExpert, IsMemberN,"
                           " IsExpertN) values (1, 7, 1, 'Иванов', 1, 0, 1, 0), (2, 7, 2, 'Петров', 1, 0, 1, 0)"));
    // Set before the group query opens. If the locate fails, QVERIFY returns only from this
    // helper, but the test is still marked as failed.
    dm.CurrentDB_ID = DbId;
    dm.openGroupQuery({});
    QVERIFY(dm.Group_Query.locate(QStringLiteral("Group_ID"), GroupId));
    dm.openMenQuery({{QStringLiteral("NumberInList"), false}});
}

// Focuses the dialog's cancel button, types something first where the dialog takes a name, and presses `key`;
// `result` receives how the dialog ended.
template <class T> void cancelByKey(const char* edit, const char* cancel, Qt::Key key, int& result)
{
    // The callback runs later, once the modal dialog appears. So edit, cancel and key are copied,
    // while result is captured by reference to the caller's variable, which outlives the dialog.
    whenShown<T>([=, &result](T* dialog) {
        // The dialog reports its end code here; the caller's initial -1 stays only if the dialog
        // never finishes.
        QObject::connect(dialog, &QDialog::finished, dialog, [&result](int code) { result = code; });
        // Before any key, the style is told to draw the focus frame: the first focus shows at once.
        QStyleOption shown;
        // Falls back to the dialog itself when nothing inside it has focus yet.
        shown.initFrom(dialog->focusWidget() ? dialog->focusWidget() : dialog);
        QVERIFY(shown.state.testFlag(QStyle::State_KeyboardFocusChange));
        if (edit)
            typeInto(dialog, edit, QStringLiteral("Не сохранять"));
        // Key clicks only reach the button after the window is active.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* button = child<QPushButton>(dialog, cancel);
        button->setFocus();
        QVERIFY(button->hasFocus());
        // Keypad Enter is sent with KeypadModifier, as the keypad delivers it; Return and Space
        // carry no modifier.
        QTest::keyClick(button, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // If the dialog is still open, the key did nothing that closed it. Closing it with
        // Rejected lets the Execute call return instead of blocking the test.
        if (dialog->isVisible()) {
            QTest::qFail("the dialog stayed open", __FILE__, __LINE__);
            dialog->done(QDialog::Rejected);
        }
    });
}

} // namespace

class TestDialogKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initKoltraResources(); }

    void focusedCancelCancels_data();
    void focusedCancelCancels();
    void toolButtonOpensItsMenuOnEnter();
};

void TestDialogKeys::focusedCancelCancels_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<Qt::Key>("key");
    // Six dialogs times three keys gives eighteen rows, each named after its dialog and key.
    for (const char* dialog : {"database chooser", "database", "password", "group", "member", "search"}) {
        QTest::addRow("%s, Return", dialog) << QString::fromLatin1(dialog) << Qt::Key_Return;
        QTest::addRow("%s, keypad Enter", dialog) << QString::fromLatin1(dialog) << Qt::Key_Enter;
        QTest::addRow("%s, Space", dialog) << QString::fromLatin1(dialog) << Qt::Key_Space;
    }
}

void TestDialogKeys::focusedCancelCancels()
{
    QFETCH(QString, dialog);
    QFETCH(Qt::Key, key);
    // Each row gets its own folder and store, so one row's writes cannot show up in another.
    ProgramFolder folder;
    fillStore(folder.dm());
    const QStringList before = storeContents(folder.db());
    // Recorded so the check after closing can catch a dialog that moved the member list.
    const qint64 currentMember = folder.dm().Men_Query.value(QStringLiteral("Men_ID")).toLongLong();
    MessageRecorder messages;
    int result = -1;
    bool returned = true;
    qint32 id = -1;
    QString name;
    if (dialog == QLatin1String("database chooser")) {
        // The hook must be registered before the Execute call, because Execute runs the dialog
        // modally and returns only after it closes.
        cancelByKey<TDB_Form>(nullptr, "Cancel_But", key, result);
        returned = ExecuteDB_Form(id, name);
    } else if (dialog == QLatin1String("database")) {
        cancelByKey<TDBEdit_Form>("DB_Edit", "Cancel_But", key, result);
        returned = ExecuteDBEdit_Form(id, name);
    } else if (dialog == QLatin1String("password")) {
        cancelByKey<TInputPassword_Form>("Password_Edit", "Cancel_But", key, result);
        returned = ExecuteInputPassword_Form(QStringLiteral("Пароль"), name, false);
    } else if (dialog == QLatin1String("group")) {
        cancelByKey<TAddGroup_Form>("GroupName_Edit", "Cancel_But", key, result);
        returned = ExecuteAddGroup_Form(id);
    } else if (dialog == QLatin1String("member")) {
        cancelByKey<TAddTester_Form>("FIO_Edit", "Cancel_But", key, result);
        returned = ExecuteAddTester_Form(GroupId, id);
    } else {
        // OK would search from the first member and step past the current one.
        cancelByKey<TSearch_Form>("Source_Edit", "Cancel_Button", key, result);
        // Its outcome is checked through result, the unchanged store and the unchanged current
        // member, not through a return value.
        ExecuteSearch_Form();
        returned = false;
    }
    QVERIFY(!returned);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(messages.shown.isEmpty());
    // Any row written by the dialog's OK path would make the contents differ.
    QCOMPARE(storeContents(folder.db()), before);
    QCOMPARE(folder.dm().Men_Query.value(QStringLiteral("Men_ID")).toLongLong(), currentMember);
}

void TestDialogKeys::toolButtonOpensItsMenuOnEnter()
{
    ProgramFolder folder;
    fillStore(folder.dm());
    int result = -1;
    bool menuShown = false;
    whenShown<TDB_Form>([&](TDB_Form* form) {
        QObject::connect(form, &QDialog::finished, form, [&result](int code) { result = code; });
        // Registered while the form is open, so it catches the menu opened from the tool button.
        // It closes the menu and cancels the form, which lets ExecuteDB_Form return.
        whenShown<QMenu>([&](QMenu* menu) {
            menuShown = true;
            menu->close();
            click(form, "Cancel_But");
        });
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto* button = child<QToolButton>(form, "JvSpeedButton1");
        button->setFocus();
        QVERIFY(button->hasFocus());
        // If Return fired the default button instead, the form would close without a menu, and
        // menuShown would stay false.
        QTest::keyClick(button, Qt::Key_Return);
    });
    qint32 id = -1;
    QString name;
    // The form was closed with Cancel, so it reports no choice.
    QVERIFY(!ExecuteDB_Form(id, name));
    QVERIFY(menuShown);
    QCOMPARE(result, int(QDialog::Rejected));
}

// A full application object is needed here, because the tests show real dialogs and windows.
QTEST_MAIN(TestDialogKeys)
#include "tst_dialogkeys.moc"
