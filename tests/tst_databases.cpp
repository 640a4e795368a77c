// The database chooser, the password dialog and the database dialog, driven as a user drives them.

#include "databases/CaesarCipher.h"
#include "databases/DBEdit_Frm.h"
#include "databases/DB_Frm.h"
#include "databases/Password_Frm.h"
#include "platform/Cp1251.h"
#include "support/TestSupport.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace TestSupport;

namespace {

// The message boxes are expected to show exactly this text.
const QString WrongPassword = QStringLiteral("Неверный пароль! Повторите ввод.");
const QString Mismatch = QStringLiteral("Пароли не совпадают! Повторите ввод.");

// One row of the DB table. The password is kept as the stored, scrambled bytes, not as text.
struct DbRow
{
    qint64 id;
    QString name;
    QByteArray password; // as stored
};

// What DB.DAT holds, read through a connection of its own.
QVector<DbRow> storedDatabases(const QString& programDir)
{
    // Opens the "DB" database in the program folder. Because it is not the form's dataset, the
    // test sees what was actually written.
    Database db;
    db.connect(QDir(programDir).filePath(QStringLiteral("DB")));
    Statement st(db, QStringLiteral("select DB_ID, DB_Name, Password from DB order by DB_ID"));
    QVector<DbRow> rows;
    while (st.step())
        rows.append({st.value(0).toLongLong(), st.value(1).toString(), st.value(2).toByteArray()});
    return rows;
}

// The table name goes into the SQL as written, so quoted names such as "GROUP" have to be passed
// with their quotes.
qint64 count(Database& db, const QString& table)
{
    return db.scalar(QStringLiteral("select count(*) from %1").arg(table)).toLongLong();
}

// The password is encoded in code page 1251 and scrambled, the same form the dialogs store.
// Because the encoding result is dereferenced, callers pass only passwords that code page can
// represent.
void addDatabase(Database& db, qint64 id, const QString& name, const QString& password = {})
{
    db.exec(QStringLiteral("insert into DB (DB_ID, DB_Name, Password) values (:id, :name, :pw)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("name"), name},
             {QStringLiteral("pw"), StoredPassword::scramble(*Cp1251::encode(password))}});
}

// Types into the password dialog that is about to open and presses OK; `then` runs while it may still be open.
void answerPassword(const QString& typed, std::function<void(TInputPassword_Form*)> then = {})
{
    // then runs after OK has been pressed, so a caller can check that a wrong entry left the
    // dialog open and then close it.
    whenShown<TInputPassword_Form>([typed, then](TInputPassword_Form* dialog) {
        typeInto(dialog, "Password_Edit", typed);
        click(dialog, "Ok_But");
        if (then)
            then(dialog);
    });
}

} // namespace

// Each test builds a fresh program folder. Handlers registered with whenShown answer the modal
// dialogs that the call under test opens.
class TestDatabases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initKoltraResources(); }

    void emptyListLeavesOnlyCreateAndCancel();
    void selectionOnEntry_data();
    void selectionOnEntry();
    void okAndDoubleClickHandBackWithoutPrompt();
    void passwordEntries_data();
    void passwordEntries();
    void cancelledPasswordKeepsChooserOpen();
    void createDatabaseStoresScrambledPassword();
    void failedRefreshAfterCreateMakesNoDuplicate();
    void createRefusals_data();
    void createRefusals();
    void confirmationMismatchAndCancelStoreNothing();
    void editAsksPasswordFirst();
    void editKeepsOrChangesPassword();
    void passwordWithByteZeroSurvives();
    void nameAndPasswordLimits();
    void deleteRemovesDatabaseWithItsData();
    void deleteRefusedForOpenDatabase();
    void deletingTheLastDisablesTheCommands();
};

// With no rows, only creating and cancelling are possible. Escape closes the chooser, and the
// caller's id and name come back unchanged.
void TestDatabases::emptyListLeavesOnlyCreateAndCancel()
{
    ProgramFolder folder;
    MessageRecorder messages;
    bool checked = false;
    whenShown<TDB_Form>([&](TDB_Form* form) {
        QVERIFY(!child<QPushButton>(form, "OK_But")->isEnabled());
        QVERIFY(child<QPushButton>(form, "Cancel_But")->isEnabled());
        QVERIFY(form->AddDB->isEnabled());
        QVERIFY(!form->EditDB->isEnabled());
        QVERIFY(!form->DelDB->isEnabled());
        // The double-click lands on the empty viewport, where there is no row to choose.
        QTest::mouseDClick(child<DataGrid>(form, "DBGridEh1")->viewport(), Qt::LeftButton);
        QVERIFY(form->isVisible()); // a double-click on the empty list does nothing
        checked = true;
        QTest::keyClick(form, Qt::Key_Escape);
    });
    qint32 id = 7;
    QString name = QStringLiteral("прежнее");
    QVERIFY(!ExecuteDB_Form(id, name));
    QVERIFY(checked);
    QCOMPARE(id, 7);
    QCOMPARE(name, QStringLiteral("прежнее"));
    // The chooser closes its table again on return, here just as after OK.
    QVERIFY(!folder.dm().DB_Table.isOpen());
    QVERIFY(messages.shown.isEmpty());
}

void TestDatabases::selectionOnEntry_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("selected");
    // Rows are inserted in key order 9, 2, 5, so picking "Первая" shows the chooser falls back to
    // the smallest key, not the first row inserted.
    QTest::newRow("none pre-selected: smallest key") << 0 << "Первая";
    QTest::newRow("the current database") << 5 << "Вторая";
    QTest::newRow("a key no row has") << 99 << "Первая";
}

void TestDatabases::selectionOnEntry()
{
    QFETCH(int, entry);
    QFETCH(QString, selected);
    ProgramFolder folder;
    addDatabase(folder.db(), 9, QStringLiteral("Третья"));
    addDatabase(folder.db(), 2, QStringLiteral("Первая"));
    addDatabase(folder.db(), 5, QStringLiteral("Вторая"));
    whenShown<TDB_Form>([](TDB_Form* form) { click(form, "OK_But"); });
    qint32 id = entry;
    QString name;
    QVERIFY(ExecuteDB_Form(id, name));
    QCOMPARE(name, selected);
}

void TestDatabases::okAndDoubleClickHandBackWithoutPrompt()
{
    ProgramFolder folder;
    addDatabase(folder.db(), 1, QStringLiteral("Открытая"));
    addDatabase(folder.db(), 2, QStringLiteral("Вторая"));
    MessageRecorder messages;
    whenShown<TDB_Form>([](TDB_Form* form) {
        DataGrid* grid = child<DataGrid>(form, "DBGridEh1");
        // Row 1 is the second row in key order. Neither row has a password, so no prompt comes
        // between the double-click and the return.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
    });
    qint32 id = 0;
    QString name;
    QVERIFY(ExecuteDB_Form(id, name));
    QCOMPARE(id, 2);
    QCOMPARE(name, QStringLiteral("Вторая"));
    QVERIFY(!folder.dm().DB_Table.isOpen()); // closed again on return
    QVERIFY(messages.shown.isEmpty());
    QVERIFY(!shownWindow<TInputPassword_Form>());
}

void TestDatabases::passwordEntries_data()
{
    QTest::addColumn<QStringList>("attempts");
    QTest::addColumn<int>("wrongMessages");
    // The password check is exact: a change of letter case or a trailing space counts as wrong.
    QTest::newRow("right at once") << QStringList{QStringLiteral("Секрет")} << 0;
    QTest::newRow("other letter case, then right")
        << QStringList{QStringLiteral("секрет"), QStringLiteral("Секрет")} << 1;
    QTest::newRow("trailing space twice, then right")
        << QStringList{QStringLiteral("Секрет "), QStringLiteral("Секрет "), QStringLiteral("Секрет")} << 2;
}

void TestDatabases::passwordEntries()
{
    QFETCH(QStringList, attempts);
    QFETCH(int, wrongMessages);
    ProgramFolder folder;
    addDatabase(folder.db(), 1, QStringLiteral("Защищенная"), QStringLiteral("Секрет"));
    MessageRecorder messages;
    QStringList keptTexts;
    QString caption;
    whenShown<TDB_Form>([&](TDB_Form* form) {
        whenShown<TInputPassword_Form>([&](TInputPassword_Form* dialog) {
            caption = dialog->windowTitle();
            QLineEdit* box = child<QLineEdit>(dialog, "Password_Edit");
            for (const QString& attempt : attempts) {
                typeInto(dialog, "Password_Edit", attempt);
                click(dialog, "Ok_But");
                // A wrong entry leaves the dialog open with the typed text still in the box.
                // keptTexts therefore collects the wrong attempts in order.
                if (dialog->isVisible())
                    keptTexts.append(box->text()); // the wrong text stays in the box
            }
        });
        click(form, "OK_But");
    });
    qint32 id = 0;
    QString name;
    QVERIFY(ExecuteDB_Form(id, name));
    QCOMPARE(id, 1);
    QCOMPARE(caption, QStringLiteral("Ввод пароля"));
    QCOMPARE(messages.shown.size(), wrongMessages);
    for (const auto& shown : messages.shown) {
        QCOMPARE(shown.caption, QStringLiteral("Ошибка ввода пароля"));
        QCOMPARE(shown.text, WrongPassword);
        QCOMPARE(shown.icon, Messages::Icon::Information);
    }
    // Exactly the attempts before the accepted one were kept.
    QCOMPARE(keptTexts, attempts.mid(0, wrongMessages));
}

void TestDatabases::cancelledPasswordKeepsChooserOpen()
{
    ProgramFolder folder;
    addDatabase(folder.db(), 1, QStringLiteral("Первая"));
    addDatabase(folder.db(), 2, QStringLiteral("Защищенная"), QStringLiteral("pw"));
    bool stillOpen = false;
    qint64 selected = 0;
    whenShown<TDB_Form>([&](TDB_Form* form) {
        whenShown<TInputPassword_Form>([&, form](TInputPassword_Form* dialog) {
            typeText(child<QLineEdit>(dialog, "Password_Edit"), QStringLiteral("не тот"));
            QTest::keyClick(dialog, Qt::Key_Escape);
            // The zero-delay timer runs the checks after the dialog closed by Escape has returned,
            // so the chooser's state after the cancel is what gets read.
            QTimer::singleShot(0, form, [&, form] {
                stillOpen = form->isVisible();
                // The selection stays on the protected row that asked for the password.
                selected = Main_DataModule->DB_Table.asInteger(QStringLiteral("DB_ID"));
                click(form, "Cancel_But");
            });
        });
        click(form, "OK_But");
    });
    qint32 id = 2;
    QString name;
    QVERIFY(!ExecuteDB_Form(id, name));
    QVERIFY(stillOpen);
    QCOMPARE(selected, 2);
    // A cancelled chooser leaves the caller's id as it was.
    QCOMPARE(id, 2);
}

void TestDatabases::createDatabaseStoresScrambledPassword()
{
    ProgramFolder folder;
    MessageRecorder messages;
    bool enabledAfterCreate = false;
    whenShown<TDB_Form>([&](TDB_Form* form) {
        whenShown<TDBEdit_Form>([&](TDBEdit_Form* edit) {
            QCOMPARE(edit->windowTitle(), QStringLiteral("Создание базы данных"));
            typeInto(edit, "DB_Edit", QStringLiteral("Школа №5"));
            typeInto(edit, "Password_Edit", QStringLiteral("abc"));
            whenShown<TInputPassword_Form>([](TInputPassword_Form* confirm) {
                QCOMPARE(confirm->windowTitle(), QStringLiteral("Подтверждение пароля"));
                typeInto(confirm, "Password_Edit", QStringLiteral("abc"));
                click(confirm, "Ok_But");
            });
            click(edit, "Ok_But");
        });
        // The handlers are registered before the trigger because they answer the dialogs it opens.
        // The checks below run once they have closed.
        form->AddDB->trigger();
        // The chooser is still open, with the new database selected and the commands enabled.
        enabledAfterCreate =
            child<QPushButton>(form, "OK_But")->isEnabled() && form->EditDB->isEnabled() && form->DelDB->isEnabled();
        // The new database has a password, so OK in the chooser asks for it.
        answerPassword(QStringLiteral("abc"));
        click(form, "OK_But");
    });
    qint32 id = 0;
    QString name;
    QVERIFY(ExecuteDB_Form(id, name));
    QVERIFY(enabledAfterCreate);
    QCOMPARE(name, QStringLiteral("Школа №5"));
    QVERIFY(messages.shown.isEmpty());
    const QVector<DbRow> rows = storedDatabases(folder.path());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].id, qint64(id));
    QVERIFY(rows[0].id > 0);
    QCOMPARE(rows[0].name, QStringLiteral("Школа №5"));
    // Each byte is shifted by the password length: "abc" shifted by 3 gives "def".
    QCOMPARE(rows[0].password, QByteArray("def")); // each byte shifted by the length, 3
}

void TestDatabases::failedRefreshAfterCreateMakesNoDuplicate()
{
    // The row is stored, then reading the chooser's list fails: the dialog stays open with the error shown, and a
    // second OK corrects the stored row instead of storing another.
    ProgramFolder folder;
    MessageRecorder messages;
    Dataset& table = folder.dm().DB_Table;
    table.open();
    const QString goodSql = table.sql();
    // Appending a column that does not exist makes every re-read of the chooser's list fail after
    // the row is inserted.
    table.setSql(goodSql + QStringLiteral(" , Nonsense"));
    bool stayedOpen = false;
    whenShown<TDBEdit_Form>([&](TDBEdit_Form* edit) {
        typeInto(edit, "DB_Edit", QStringLiteral("Гимназия"));
        click(edit, "Ok_But");
        stayedOpen = edit->isVisible();
        // The good SQL is restored before the second OK, so the refresh succeeds this time.
        table.setSql(goodSql);
        typeInto(edit, "DB_Edit", QStringLiteral("Гимназия №1"));
        click(edit, "Ok_But");
    });
    qint32 id = -1;
    QString name;
    // Called with −1, the dialog creates a row and hands back its key, which must match the single
    // stored row.
    QVERIFY(ExecuteDBEdit_Form(id, name));
    QVERIFY(stayedOpen);
    QCOMPARE(messages.texts(),
             QStringList{QStringLiteral("Не удалось выполнить действие.\n\nno such column: Nonsense")});
    const QVector<DbRow> rows = storedDatabases(folder.path());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].name, QStringLiteral("Гимназия №1"));
    QCOMPARE(rows[0].id, qint64(id));
    QCOMPARE(name, QStringLiteral("Гимназия №1"));
}

void TestDatabases::createRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    // Each row is refused with a single "Ошибка ввода" message, and nothing is stored.
    QTest::newRow("empty name") << ""
                                << "";
    QTest::newRow("blank name") << "   "
                                << "";
    QTest::newRow("password outside code page 1251") << "База" << QString::fromUtf8("密码");
}

void TestDatabases::createRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    ProgramFolder folder;
    // The edit dialog runs on its own here, so the table is opened beforehand.
    folder.dm().DB_Table.open();
    MessageRecorder messages;
    bool stayedOpen = false;
    whenShown<TDBEdit_Form>([&](TDBEdit_Form* edit) {
        typeInto(edit, "DB_Edit", name);
        typeInto(edit, "Password_Edit", password);
        click(edit, "Ok_But");
        stayedOpen = edit->isVisible();
        click(edit, "Cancel_But");
    });
    qint32 id = -1;
    QString handedBack;
    QVERIFY(!ExecuteDBEdit_Form(id, handedBack));
    QVERIFY(stayedOpen);
    QCOMPARE(id, -1);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].caption, QStringLiteral("Ошибка ввода"));
    QVERIFY(storedDatabases(folder.path()).isEmpty());
}

void TestDatabases::confirmationMismatchAndCancelStoreNothing()
{
    ProgramFolder folder;
    folder.dm().DB_Table.open();
    MessageRecorder messages;
    bool editStillOpen = false;
    whenShown<TDBEdit_Form>([&](TDBEdit_Form* edit) {
        typeInto(edit, "DB_Edit", QStringLiteral("База"));
        typeInto(edit, "Password_Edit", QStringLiteral("пароль"));
        // "Пароль" differs in case from "пароль", so the repeat does not match. The confirmation
        // stays open until Escape closes it.
        answerPassword(QStringLiteral("Пароль"), [](TInputPassword_Form* confirm) {
            QVERIFY(confirm->isVisible()); // wrong repeat: still asking
            QTest::keyClick(confirm, Qt::Key_Escape);
        });
        click(edit, "Ok_But");
        editStillOpen = edit->isVisible();
        click(edit, "Cancel_But");
    });
    qint32 id = -1;
    QString name;
    QVERIFY(!ExecuteDBEdit_Form(id, name));
    QVERIFY(editStillOpen);
    // The mismatch is reported once, and the cancelled confirmation stores nothing.
    QCOMPARE(messages.texts(), QStringList{Mismatch});
    QVERIFY(storedDatabases(folder.path()).isEmpty());
}

void TestDatabases::editAsksPasswordFirst()
{
    ProgramFolder folder;
    addDatabase(folder.db(), 1, QStringLiteral("Защищенная"), QStringLiteral("pw"));
    bool editOpened = false;
    whenShown<TDB_Form>([&](TDB_Form* form) {
        // Cancelling the password prompt must stop editing before the edit dialog opens.
        whenShown<TInputPassword_Form>([](TInputPassword_Form* dialog) { click(dialog, "Cancel_But"); });
        form->EditDB->trigger();
        editOpened = shownWindow<TDBEdit_Form>() != nullptr;
        click(form, "Cancel_But");
    });
    qint32 id = 0;
    QString name;
    QVERIFY(!ExecuteDB_Form(id, name));
    QVERIFY(!editOpened);
}

void TestDatabases::editKeepsOrChangesPassword()
{
    ProgramFolder folder;
    addDatabase(folder.db(), 1, QStringLiteral("Старое имя"), QStringLiteral("ab"));
    addDatabase(folder.db(), 2, QStringLiteral("Другая"), QStringLiteral("xy"));
    MessageRecorder messages;
    QString shownPassword;
    int confirmations = 0;
    whenShown<TDB_Form>([&](TDB_Form* form) {
        // First edit: only the name changes; the password box is left alone, so no confirmation is asked.
        answerPassword(QStringLiteral("ab"));
        whenShown<TDBEdit_Form>([&](TDBEdit_Form* edit) {
            QCOMPARE(edit->windowTitle(), QStringLiteral("Изменение данных базы данных"));
            shownPassword = child<QLineEdit>(edit, "Password_Edit")->text();
            // An untouched password box does not count as changed.
            QVERIFY(!edit->passwordChanged());
            typeInto(edit, "DB_Edit", QStringLiteral("Новое имя"));
            click(edit, "Ok_But");
        });
        form->EditDB->trigger();
        // The chooser's dataset shows the new name as soon as the edit returns.
        QCOMPARE(Main_DataModule->DB_Table.asString(QStringLiteral("DB_Name")), QStringLiteral("Новое имя"));

        // Second edit: typing a character and deleting it again counts as a change: the password is confirmed.
        answerPassword(QStringLiteral("ab"));
        whenShown<TDBEdit_Form>([&](TDBEdit_Form* edit) {
            QLineEdit* box = child<QLineEdit>(edit, "Password_Edit");
            box->setFocus();
            box->end(false);
            typeText(box, QStringLiteral("z"));
            // The text is "ab" again, yet the box was edited, which is enough to require a
            // confirmation.
            QTest::keyClick(box, Qt::Key_Backspace);
            QVERIFY(edit->passwordChanged());
            whenShown<TInputPassword_Form>([&](TInputPassword_Form* confirm) {
                ++confirmations;
                typeInto(confirm, "Password_Edit", QStringLiteral("ab"));
                click(confirm, "Ok_But");
            });
            click(edit, "Ok_But");
        });
        form->EditDB->trigger();

        // Third edit: a new Cyrillic password.
        answerPassword(QStringLiteral("ab"));
        whenShown<TDBEdit_Form>([&](TDBEdit_Form* edit) {
            typeInto(edit, "Password_Edit", QStringLiteral("Пароль1"));
            answerPassword(QStringLiteral("Пароль1"));
            click(edit, "Ok_But");
        });
        form->EditDB->trigger();
        click(form, "Cancel_But");
    });
    qint32 id = 1;
    QString name;
    QVERIFY(!ExecuteDB_Form(id, name));
    QCOMPARE(shownPassword, QStringLiteral("ab"));
    // Only the second edit's confirmation goes through this counting handler. The first edit asked
    // for none, and answerPassword answers the third.
    QCOMPARE(confirmations, 1);
    QVERIFY(messages.shown.isEmpty());
    const QVector<DbRow> rows = storedDatabases(folder.path());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].name, QStringLiteral("Новое имя"));
    // "Пароль1" is 7 characters, one byte each in code page 1251, so it is shifted by 7.
    QCOMPARE(rows[0].password, TJvCaesarCipher::shift(*Cp1251::encode(QStringLiteral("Пароль1")), 7));
    QCOMPARE(rows[1].name, QStringLiteral("Другая")); // the other row untouched
    // The other row's "xy" stays shifted by its own length of 2, giving "z{".
    QCOMPARE(rows[1].password, QByteArray("z{"));
}

void TestDatabases::passwordWithByteZeroSurvives()
{
    // In code page 1251 "ш" is 248; with an 8-byte password it is stored as the byte 0.
    const QString password = QStringLiteral("ш1234567");
    ProgramFolder folder;
    folder.dm().DB_Table.open();
    whenShown<TDBEdit_Form>([&](TDBEdit_Form* edit) {
        typeInto(edit, "DB_Edit", QStringLiteral("Нулевой байт"));
        typeInto(edit, "Password_Edit", password);
        answerPassword(password);
        click(edit, "Ok_But");
    });
    qint32 id = -1;
    QString name;
    QVERIFY(ExecuteDBEdit_Form(id, name));
    // The table is closed before the separate read and before the chooser opens it again.
    folder.dm().DB_Table.close();
    const QVector<DbRow> rows = storedDatabases(folder.path());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].password.size(), 8);
    QCOMPARE(rows[0].password.at(0), '\0');

    // The leading zero byte must not cut the password short: the same eight characters have to
    // unlock the database.
    whenShown<TDB_Form>([&](TDB_Form* form) {
        answerPassword(password);
        click(form, "OK_But");
    });
    qint32 chosen = 0;
    QString chosenName;
    QVERIFY(ExecuteDB_Form(chosen, chosenName));
    QCOMPARE(chosen, id);
}

void TestDatabases::nameAndPasswordLimits()
{
    ProgramFolder folder;
    const QString smile = QStringLiteral("\U0001F600");
    const QString oldName = QStringLiteral("д").repeated(150); // stored before the limits existed
    const QString oldPassword = QStringLiteral("p").repeated(60);
    addDatabase(folder.db(), 1, oldName, oldPassword);
    folder.dm().DB_Table.open();
    MessageRecorder messages;
    // A new database: the name takes an emoji whole in its last place; the password stops at 50 characters.
    whenShown<TDBEdit_Form>([&](TDBEdit_Form* edit) {
        typeInto(edit, "DB_Edit", QStringLiteral("я").repeated(99));
        // Two emoji arrive in a single key event after 99 letters. The stored name ends in exactly
        // one of them, with no half of the second.
        QTest::sendKeyEvent(QTest::Click, child<QLineEdit>(edit, "DB_Edit"), Qt::Key_unknown, smile + smile,
                            Qt::NoModifier);
        typeInto(edit, "Password_Edit", QStringLiteral("s").repeated(55));
        // The confirmation is the 50 characters the box kept out of the 55 that were typed.
        answerPassword(QStringLiteral("s").repeated(50));
        click(edit, "Ok_But");
    });
    qint32 id = -1;
    QString name;
    QVERIFY(ExecuteDBEdit_Form(id, name));
    // The old database: its longer name and password are shown and kept whole.
    QVERIFY(folder.dm().DB_Table.locate(QStringLiteral("DB_ID"), 1));
    QString shownName, shownPassword;
    whenShown<TDBEdit_Form>([&](TDBEdit_Form* edit) {
        shownName = child<QLineEdit>(edit, "DB_Edit")->text();
        shownPassword = child<QLineEdit>(edit, "Password_Edit")->text();
        // Pressing OK without changes must keep the oversized name and password as they are.
        click(edit, "Ok_But");
    });
    qint32 oldId = 1;
    QVERIFY(ExecuteDBEdit_Form(oldId, name));
    folder.dm().DB_Table.close();
    QCOMPARE(shownName, oldName);
    QCOMPARE(shownPassword, oldPassword);
    QVERIFY(messages.shown.isEmpty());
    Database& db = folder.db();
    // The field is spliced into the SQL text, which lets length(Password) be queried as well.
    const auto stored = [&](const char* field, qint32 key) {
        return db.scalar(QStringLiteral("select %1 from DB where DB_ID = :id").arg(QLatin1String(field)),
                         {{QStringLiteral("id"), key}});
    };
    QCOMPARE(stored("DB_Name", id).toString(), QStringLiteral("я").repeated(99) + smile);
    QCOMPARE(stored("length(Password)", id).toInt(), 50);
    QCOMPARE(stored("DB_Name", 1).toString(), oldName);
    QCOMPARE(stored("length(Password)", 1).toInt(), 60);
}

void TestDatabases::deleteRemovesDatabaseWithItsData()
{
    ProgramFolder folder;
    Database& db = folder.db();
    addDatabase(db, 1, QStringLiteral("Удаляемая"), QStringLiteral("pw"));
    addDatabase(db, 2, QStringLiteral("Остающаяся"));
    // Each database gets a chain of group, user and test rows, so the deletion can be checked at
    // every level.
    db.exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name) values (10, 1, 'А'), (20, 2, 'Б')"));
    db.exec(QStringLiteral("insert into USER (Men_ID, Group_ID, FIO) values (100, 10, 'x'), (200, 20, 'y')"));
    db.exec(QStringLiteral("insert into TEST (ID_Group, ID_Test, ID_Men, Ball_C, Ball_M) values "
                           "(10, 100, 100, 1, 1), (20, 200, 200, 2, 2)"));
    MessageRecorder messages;
    // The question comes before the password prompt. The first trigger is answered No, so it needs
    // no password handler, and later questions get the default answer.
    messages.answers.enqueue(QMessageBox::No); // the first time the user thinks better of it
    QStringList listed;
    whenShown<TDB_Form>([&](TDB_Form* form) {
        form->DelDB->trigger();
        // Declining removes nothing.
        QCOMPARE(Main_DataModule->DB_Table.recordCount(), 2);
        answerPassword(QStringLiteral("pw"));
        form->DelDB->trigger();
        for (int row = 0; row < Main_DataModule->DB_Table.recordCount(); ++row)
            listed.append(child<DataGrid>(form, "DBGridEh1")->model()->index(row, 0).data().toString());
        click(form, "Cancel_But");
    });
    qint32 id = 0;
    QString name;
    QVERIFY(!ExecuteDB_Form(id, name));
    QCOMPARE(messages.shown.size(), 2);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Question);
    QCOMPARE(messages.shown[0].defaultButton, QMessageBox::No); // Enter alone removes nothing
    QVERIFY(messages.shown[0].text.contains(QStringLiteral("Удаляемая")));
    QCOMPARE(listed, QStringList{QStringLiteral("Остающаяся")});

    const QVector<DbRow> rows = storedDatabases(folder.path());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].id, 2);
    // Only the deleted database's group, user and test rows are gone; the other database's rows
    // remain.
    QCOMPARE(count(db, QStringLiteral("\"GROUP\"")), 1);
    QCOMPARE(db.scalar(QStringLiteral("select Group_ID from \"GROUP\"")).toLongLong(), 20);
    QCOMPARE(db.scalar(QStringLiteral("select Men_ID from USER")).toLongLong(), 200);
    QCOMPARE(db.scalar(QStringLiteral("select ID_Group from TEST")).toLongLong(), 20);
    QCOMPARE(count(db, QStringLiteral("TEST")), 1);
}

void TestDatabases::deleteRefusedForOpenDatabase()
{
    ProgramFolder folder;
    addDatabase(folder.db(), 1, QStringLiteral("Открытая"));
    // The database marked as current may not be removed. One information message is shown, and the
    // row stays.
    folder.dm().CurrentDB_ID = 1;
    MessageRecorder messages;
    whenShown<TDB_Form>([&](TDB_Form* form) {
        form->DelDB->trigger();
        click(form, "Cancel_But");
    });
    qint32 id = 1;
    QString name;
    QVERIFY(!ExecuteDB_Form(id, name));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Information);
    QCOMPARE(storedDatabases(folder.path()).size(), 1);
}

void TestDatabases::deletingTheLastDisablesTheCommands()
{
    ProgramFolder folder;
    addDatabase(folder.db(), 4, QStringLiteral("Единственная"));
    MessageRecorder messages; // answers Yes
    bool okEnabled = true;
    bool editEnabled = true;
    bool deleteEnabled = true;
    whenShown<TDB_Form>([&](TDB_Form* form) {
        form->DelDB->trigger();
        // Once the last row is gone, the commands are disabled again, just as with an empty list.
        okEnabled = child<QPushButton>(form, "OK_But")->isEnabled();
        editEnabled = form->EditDB->isEnabled();
        deleteEnabled = form->DelDB->isEnabled();
        click(form, "Cancel_But");
    });
    qint32 id = 0;
    QString name;
    QVERIFY(!ExecuteDB_Form(id, name));
    QVERIFY(!okEnabled);
    QVERIFY(!editEnabled);
    QVERIFY(!deleteEnabled);
    QVERIFY(storedDatabases(folder.path()).isEmpty());
}

// The dialogs are widgets, so this main creates the application object they need.
QTEST_MAIN(TestDatabases)
#include "tst_databases.moc"
