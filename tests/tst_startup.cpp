// Start-up from launch to the main window, the main window's remembered placement, and its close.

#include "app/MainFrm.h"
#include "app/Splash_Frm.h"
#include "app/Startup.h"
#include "app/Translations.h"
#include "databases/DBEdit_Frm.h"
#include "databases/DB_Frm.h"
#include "platform/DialogFrame.h"
#include "platform/Placement.h"
#include "platform/ProfileFile.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QtTest>

using namespace TestSupport;

namespace {

// Walks every top-level widget and reports whether a visible one inherits the given class name;
// QObject::inherits also matches subclasses, so tests can ask which kind of window is on screen
// without holding a pointer to it.
bool anyVisible(const char* className)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits(className))
            return true;
    }
    return false;
}

// Empties the per-user placement store and syncs it at once, so a window position remembered by an
// earlier test cannot leak into the next one; init calls it before every test function.
void clearPlacement()
{
    auto settings = Placement::userSettings();
    settings->clear();
    settings->sync();
}

// A program folder without a data module of the test's own: start-up makes its own.
struct InstalledFolder
{
    // The program folder; QTemporaryDir deletes it with everything inside when the struct goes out
    // of scope.
    QTemporaryDir dir;
    // With withDb the folder gets a DB subfolder and two logical databases, IDs 1 and 2, so the
    // chooser lists two rows; without it the folder stays bare, which is the case the
    // missing-folder test needs.
    explicit InstalledFolder(bool withDb = true)
    {
        if (withDb) {
            QDir(dir.path()).mkpath(QStringLiteral("DB"));
            // The module lives only inside this block, so it is gone before runProgram opens the
            // same folder.
            TMain_DataModule module(dir.path());
            module.DataModuleCreate();
            module.Main_Database.exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'Первая'), "
                                                     "(2, 'Вторая')"));
        }
        // Points the settings file into the temporary folder, so every run of the program in one
        // test reads and writes the same Koltra.ini; the destructor resets the path with an empty
        // string.
        Settings::setFilePathForTesting(QDir(dir.path()).filePath(QStringLiteral("Koltra.ini")));
    }
    ~InstalledFolder() { Settings::setFilePathForTesting(QString()); }
};

// Chooses the database in the chooser's row `row` at start-up, then runs `inMain` on the main window.
void chooseThen(int row, std::function<void(TMain_Form*)> inMain)
{
    // Registers a handler that runs once the chooser appears; row is zero-based while setRecNo is
    // one-based, so chooseThen(1, ...) moves to record 2, the database named "Вторая".
    whenShown<TDB_Form>([row, inMain](TDB_Form*) {
        Main_DataModule->DB_Table.setRecNo(row + 1);
        // Registered before OK is clicked, so the handler is already waiting when the main window
        // appears.
        whenShown<TMain_Form>(inMain);
        // The chooser is looked up again through shownWindow because the callback's own pointer
        // argument is left unnamed.
        QTest::mouseClick(shownWindow<TDB_Form>()->findChild<QPushButton*>(QStringLiteral("OK_But")), Qt::LeftButton);
    });
}

} // namespace

// Each slot runs with the user placement cleared first, and most of them run the whole program
// against a temporary folder.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initKoltraResources();
        // Qt's test mode moves the standard writable locations into test-only directories, so the
        // placement the tests clear and write is not the user's real one.
        QStandardPaths::setTestModeEnabled(true);
    }
    void init() { clearPlacement(); }

    void missingDbFolderShowsOneMessageAndEnds();
    void lostTableFileEndsTheProgram();
    void cancelledChooserEndsSilently();
    void chosenDatabaseTitlesMainWindow();
    void closedMaximisedOpensMaximised();
    void placementRules_data();
    void placementRules();
    void savedRectangleIsBroughtOnScreen_data();
    void savedRectangleIsBroughtOnScreen();
    void databaseCommandsSwitchAndRetitle();
    void failedSplitterWriteIsReportedAndWindowCloses();
    void storeErrorIsShownAndProgramGoesOn();
    void standardButtonsAreRussian();
};

void TestStartup::missingDbFolderShowsOneMessageAndEnds()
{
    // No DB subfolder, so start-up must give up before the chooser.
    InstalledFolder folder(false);
    MessageRecorder messages;
    bool splashPainted = false;
    bool splashCovers = true;
    bool chooserOnScreen = false;
    int progress = -1;
    // Runs while the message is on screen and records the splash's state at that moment; the
    // variables are captured by reference and read after runProgram returns.
    messages.onShow = [&](const Messages::Request&) {
        chooserOnScreen = anyVisible("TDB_Form");
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* splash = qobject_cast<TSplash_Form*>(widget)) {
                progress = splash->progress();
                splashPainted = splash->wasPainted();
                splashCovers = splash->isVisible();
            }
        }
    };
    // Exit code 1 marks a start-up that ended on an error; the cancelled and normal runs below
    // expect 0.
    QCOMPARE(runProgram(folder.dir.path()), 1);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text, QStringLiteral("Не могу открыть базу данных! Не существует папки DB!"));
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    QCOMPARE(progress, 1); // painted and advanced before the store was touched
    QVERIFY(splashPainted);
    QVERIFY(!splashCovers); // the splash stays on top: it is out of the way of the message
    QVERIFY(!chooserOnScreen);
    QVERIFY(!QDir(folder.dir.path()).exists(QStringLiteral("DB"))); // nothing created
    // Once the program has ended, no splash is left on screen either.
    QVERIFY(!anyVisible("TSplash_Form"));
}

void TestStartup::lostTableFileEndsTheProgram()
{
    // The folder holds two databases; their groups' file has been emptied: nothing may be built on the lost rows.
    InstalledFolder folder;
    // The groups' table file of a folder that holds two databases.
    const QString lost = QDir(folder.dir.path()).filePath(QStringLiteral("DB/Group.DAT"));
    QFile emptied(lost);
    // Truncate cuts the file to zero bytes but leaves it in place, so start-up finds a file rather
    // than no file.
    QVERIFY(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
    emptied.close();
    MessageRecorder messages;
    QCOMPARE(runProgram(folder.dir.path()), 1);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    // The message must name the damaged file in native separators; on failure QVERIFY2 prints the
    // text that was actually shown.
    QVERIFY2(messages.shown[0].text.contains(QDir::toNativeSeparators(lost)), qPrintable(messages.shown[0].text));
    QVERIFY(!anyVisible("TDB_Form"));
    QCOMPARE(QFileInfo(lost).size(), 0); // left as it was found
}

void TestStartup::cancelledChooserEndsSilently()
{
    InstalledFolder folder;
    MessageRecorder messages;
    bool splashGone = false;
    // Escape on the chooser cancels it; the splash is checked just before, while the chooser is
    // up.
    whenShown<TDB_Form>([&](TDB_Form* form) {
        splashGone = !anyVisible("TSplash_Form");
        QTest::keyClick(form, Qt::Key_Escape);
    });
    QCOMPARE(runProgram(folder.dir.path()), 0);
    QVERIFY(splashGone);
    QVERIFY(messages.shown.isEmpty());
    QVERIFY(!anyVisible("TMain_Form"));
    // After a cancelled start the global data module pointer is null again.
    QVERIFY(!Main_DataModule);
}

void TestStartup::chosenDatabaseTitlesMainWindow()
{
    InstalledFolder folder;
    QString title;
    bool closedDbTable = false;
    // Row 1 is the database with ID 2; the title, the DB table's state and the current ID are read
    // while the main window is up, and Exit ends the run.
    chooseThen(1, [&](TMain_Form* main) {
        title = main->windowTitle();
        closedDbTable = !Main_DataModule->DB_Table.isOpen();
        QCOMPARE(Main_DataModule->CurrentDB_ID, 2);
        main->Exit->trigger();
    });
    QCOMPARE(runProgram(folder.dir.path()), 0);
    // The window title is a fixed caption, " - ", and the chosen database's name.
    QCOMPARE(title, QStringLiteral("Методика оценки уровня развития группы \"Ласпен\" - Вторая"));
    QVERIFY(closedDbTable);
}

void TestStartup::closedMaximisedOpensMaximised()
{
    // Both runs share this folder and its settings file, so the second run sees what the first one
    // stored.
    InstalledFolder folder;
    QRect normalBefore;
    chooseThen(0, [&](TMain_Form* main) {
        // A known normal rectangle, set before maximising so that the stored normal placement can
        // be compared afterwards.
        main->setGeometry(100, 80, 700, 500);
        normalBefore = main->geometry();
        main->showMaximized();
        // Maximising is applied by the window system asynchronously; QTRY_VERIFY polls until the
        // state is reported.
        QTRY_VERIFY(main->isMaximized());
        main->close();
    });
    QCOMPARE(runProgram(folder.dir.path()), 0);

    Qt::WindowStates state;
    QRect normalAfter;
    chooseThen(0, [&](TMain_Form* main) {
        state = main->windowState();
        // normalGeometry is the rectangle the window returns to when un-maximised, which must
        // equal the one set in the first run.
        normalAfter = main->normalGeometry();
        main->close();
    });
    QCOMPARE(runProgram(folder.dir.path()), 0);
    QVERIFY(state.testFlag(Qt::WindowMaximized));
    QCOMPARE(normalAfter, normalBefore);
}

void TestStartup::placementRules_data()
{
    // Each row says whether a placement is stored, how its dots per inch differ, which show
    // command it holds, and what restore must do with it.
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("dpiOffset"); // saved dots per inch minus the screen's
    QTest::addColumn<int>("showCmd");
    QTest::addColumn<bool>("expectSavedRect");
    QTest::addColumn<bool>("expectMaximised");
    QTest::newRow("first run: centred at design size") << false << 0 << 1 << false << false;
    QTest::newRow("same dots per inch: saved rectangle") << true << 0 << 1 << true << false;
    // With 24 more dots per inch than the screen the stored rectangle is ignored and the window
    // centred, yet show command 3 still gives a maximised state.
    QTest::newRow("other dots per inch: centred, state kept") << true << 24 << 3 << false << true;
}

void TestStartup::placementRules()
{
    QFETCH(bool, saved);
    QFETCH(int, dpiOffset);
    QFETCH(int, showCmd);
    QFETCH(bool, expectSavedRect);
    QFETCH(bool, expectMaximised);
    QTemporaryDir dir;
    // A private INI file, so restore reads exactly the keys written here and nothing left by
    // another test.
    QSettings settings(QDir(dir.path()).filePath(QStringLiteral("placement.ini")), QSettings::IniFormat);
    QWidget window;
    // The stored value is this rounded screen figure plus the row's offset, so offset 0 means a
    // match.
    const int dpi = qRound(window.screen()->logicalDotsPerInch());
    const QRect savedRect(33, 44, 500, 300);
    if (saved) {
        settings.setValue(QStringLiteral("Form/ShowCmd"), QString::number(showCmd));
        settings.setValue(QStringLiteral("Form/PixelsPerInch"), QString::number(dpi + dpiOffset));
        // NormPos is left, top, right, bottom with right and bottom exclusive: 533 - 33 = 500 wide
        // and 344 - 44 = 300 high, which is savedRect.
        settings.setValue(QStringLiteral("Form/NormPos"), QStringLiteral("33,44,533,344"));
    }
    // restore hands back the window state to use; only its maximised flag is checked here.
    const Qt::WindowStates state = Placement::restore(&window, settings, TMain_Form::DesignSize);
    QCOMPARE(state.testFlag(Qt::WindowMaximized), expectMaximised);
    if (expectSavedRect) {
        QCOMPARE(window.geometry(), savedRect);
    } else {
        // The fallback: design size, centred in the screen's available area.
        QCOMPARE(window.size(), TMain_Form::DesignSize);
        QCOMPARE(window.geometry().center(), window.screen()->availableGeometry().center());
    }
}

void TestStartup::savedRectangleIsBroughtOnScreen_data()
{
    // NormPos strings fed to restore; an empty expected rectangle means the stored one must be
    // rejected.
    QTest::addColumn<QString>("normPos");
    QTest::addColumn<QRect>("expected"); // empty: centred at the design size
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::center rounds down: a 500-wide rectangle at x has right edge x + 499 and centre x +
    // 249, so x = centre - 249 puts its centre on the area's centre; likewise 149 for 300 rows.
    const QRect centred500x300(area.center().x() - 249, area.center().y() - 149, 500, 300);
    QTest::newRow("on screen: kept") << "33,44,533,344" << QRect(33, 44, 500, 300);
    // Fits in an int but is far wider than any screen.
    QTest::newRow("two thousand million wide") << "0,0,2000000000,2000000000" << QRect();
    QTest::newRow("beyond 100 000 wide") << "0,0,100001,300" << QRect();
    // 99999999999 exceeds the int maximum of 2147483647, so the number cannot be read as an int at
    // all.
    QTest::newRow("past the int range") << "0,0,99999999999,300" << QRect();
    QTest::newRow("not numbers") << "a,b,c,d" << QRect();
    QTest::newRow("three numbers") << "1,2,3" << QRect();
    // Right equal to left gives width 0.
    QTest::newRow("zero width") << "10,10,10,300" << QRect();
    QTest::newRow("right before left") << "500,300,0,0" << QRect();
    // Wholly off every screen, the stored size is kept (-4500 - -5000 = 500 wide, -3700 - -4000 =
    // 300 high) and the window is centred on the primary screen.
    QTest::newRow("negative, off every screen: onto the primary")
        << "-5000,-4000,-4500,-3700" << centred500x300;
    QTest::newRow("far right, off every screen") << "900000,44,900500,344" << centred500x300;
    // Left is area.right() - 99 and right area.right() + 401, so 500 wide; it is pulled left until
    // its last column is area.right(), e.g. on a 1920-wide area left 1820 becomes 1420.
    QTest::newRow("partly off the right edge: pulled in")
        << QStringLiteral("%1,44,%2,344").arg(area.right() - 99).arg(area.right() + 401)
        << QRect(area.right() + 1 - 500, 44, 500, 300);
    // Below the room the window manager's title bar takes, which stays on the screen.
    const int title = DialogFrame::frameAllowance().top();
    QTest::newRow("partly above the top: pulled in below a title bar")
        << "33,-100,533,200" << QRect(33, area.top() + title, 500, 300);
    QTest::newRow("larger than the screen: shrunk to it below a title bar")
        << "0,0,5000,4000" << area.adjusted(0, title, 0, 0);
}

void TestStartup::savedRectangleIsBroughtOnScreen()
{
    QFETCH(QString, normPos);
    QFETCH(QRect, expected);
    QTemporaryDir dir;
    QSettings settings(QDir(dir.path()).filePath(QStringLiteral("placement.ini")), QSettings::IniFormat);
    QWidget window;
    settings.setValue(QStringLiteral("Form/ShowCmd"), QStringLiteral("1"));
    // The stored dots per inch match the screen, so only NormPos decides where the window goes.
    settings.setValue(QStringLiteral("Form/PixelsPerInch"),
                      QString::number(qRound(window.screen()->logicalDotsPerInch())));
    settings.setValue(QStringLiteral("Form/NormPos"), normPos);
    Placement::restore(&window, settings, TMain_Form::DesignSize);
    // A default QRect is empty, which the data rows use to mean the centred fallback.
    if (expected.isEmpty()) {
        QCOMPARE(window.size(), TMain_Form::DesignSize);
        QCOMPARE(window.geometry().center(), window.screen()->availableGeometry().center());
    } else {
        QCOMPARE(window.geometry(), expected);
    }
}

void TestStartup::databaseCommandsSwitchAndRetitle()
{
    // Builds the main window directly on a prepared folder instead of running the whole start-up,
    // with two databases and one group in database 1.
    ProgramFolder folder;
    folder.db().exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'Первая'), (2, 'Вторая')"));
    folder.db().exec(QStringLiteral("insert into \"GROUP\" (Group_ID, DB_ID, Group_Name) values (10, 1, 'Группа')"));
    folder.dm().CurrentDB_ID = 1;
    TMain_Form main;
    main.setDatabaseTitle(QStringLiteral("Первая"));
    main.show();
    // Shortcuts reach the active window only; a closed dialog leaves no window active here.
    const auto pressOn = [&main](Qt::Key key) {
        main.activateWindow();
        // QVERIFY inside the lambda returns only from the lambda, but Qt Test still marks the test
        // function failed.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTest::keyClick(&main, key, Qt::ControlModifier);
    };
    // Database 1's single group is listed before any command runs, so its disappearance after
    // switching can be checked.
    QCOMPARE(folder.dm().Group_Query.recordCount(), 1);

    // "Открыть..." cancelled: nothing changes.
    whenShown<TDB_Form>([](TDB_Form* form) { QTest::keyClick(form, Qt::Key_Escape); });
    // Ctrl+O brings up the chooser; the handler registered above cancels it with Escape.
    pressOn(Qt::Key_O);
    QCOMPARE(folder.dm().CurrentDB_ID, 1);
    QVERIFY(main.windowTitle().endsWith(QStringLiteral(" - Первая")));

    // Cancelled after the open database was renamed in the chooser: the title shows the new name.
    whenShown<TDB_Form>([&](TDB_Form* form) {
        // The rename goes through the folder's own connection while the chooser is open; after the
        // cancel the title must show the renamed database.
        folder.db().exec(QStringLiteral("update DB set DB_Name = 'Первая (весна)' where DB_ID = 1"));
        QTest::keyClick(form, Qt::Key_Escape);
    });
    pressOn(Qt::Key_O);
    QCOMPARE(folder.dm().CurrentDB_ID, 1);
    QVERIFY(main.windowTitle().endsWith(QStringLiteral(" - Первая (весна)")));

    // "Открыть..." with the current database pre-selected; the user picks the second one.
    qint64 preselected = 0;
    whenShown<TDB_Form>([&](TDB_Form* form) {
        // Read before the selection moves, so it shows which row the chooser opened on.
        preselected = Main_DataModule->DB_Table.asInteger(QStringLiteral("DB_ID"));
        // Record 2 is the database with ID 2.
        Main_DataModule->DB_Table.setRecNo(2);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("OK_But")), Qt::LeftButton);
    });
    pressOn(Qt::Key_O);
    QCOMPARE(preselected, 1);
    QCOMPARE(folder.dm().CurrentDB_ID, 2);
    QVERIFY(main.windowTitle().endsWith(QStringLiteral(" - Вторая")));
    // Database 2 has no groups, so the group list is empty, editing a group and adding a test are
    // disabled, and only adding a group stays enabled.
    QVERIFY(folder.dm().Group_Query.isEmpty());
    QVERIFY(!main.GroupEdit_Action->isEnabled());
    QVERIFY(!main.AddTest->isEnabled());
    QVERIFY(main.GroupAdd_Action->isEnabled());

    // "Создать..." switches to the new database.
    whenShown<TDBEdit_Form>([](TDBEdit_Form* edit) {
        // Ctrl+N brings up the edit form; the name is typed and confirmed with its OK button.
        typeText(edit->findChild<QLineEdit*>(QStringLiteral("DB_Edit")), QStringLiteral("Новая"));
        QTest::mouseClick(edit->findChild<QPushButton*>(QStringLiteral("Ok_But")), Qt::LeftButton);
    });
    pressOn(Qt::Key_N);
    QVERIFY(main.windowTitle().endsWith(QStringLiteral(" - Новая")));
    // The new database gets key 3, one above the highest existing key 2.
    QCOMPARE(folder.dm().CurrentDB_ID, 3);
    QVERIFY(!folder.dm().DB_Table.isOpen());
    QCOMPARE(folder.db().scalar(QStringLiteral("select DB_Name from DB where DB_ID = 3")).toString(),
             QStringLiteral("Новая"));
    main.close();
}

void TestStartup::failedSplitterWriteIsReportedAndWindowCloses()
{
    ProgramFolder folder;
    // The settings file the main window writes when it closes.
    const QString ini = Settings::filePath();
    int groupListWidth = -1;
    {
        TMain_Form main;
        main.show();
        // value(0) yields 0 when the splitter has no panes, which the positive check below would
        // catch.
        groupListWidth = main.Splitter1->sizes().value(0);
        main.close();
    }
    QVERIFY(groupListWidth > 0);
    // The default -1 tells a missing key apart from a stored width.
    QCOMPARE(ProfileFile(ini).readInteger(QStringLiteral("Interface"), QStringLiteral("Splitter"), -1),
             groupListWidth);

    // Only read permissions remain, so the next close cannot write the settings file.
    QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    MessageRecorder messages;
    TMain_Form main;
    main.show();
    // close still succeeds and hides the window; the failed write is reported in a single message
    // that ends with the file's native path.
    QVERIFY(main.close());
    QVERIFY(!main.isVisible());
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Не удалось записать файл настроек. Проверьте, что папка "
                                                          "программы доступна для записи.\n\nUnable to write to ") +
                                           QDir::toNativeSeparators(ini)});
}

void TestStartup::storeErrorIsShownAndProgramGoesOn()
{
    ProgramFolder folder;
    folder.db().exec(QStringLiteral("insert into DB (DB_ID, DB_Name) values (1, 'Первая')"));
    folder.dm().CurrentDB_ID = 1;
    TMain_Form main;
    main.setDatabaseTitle(QStringLiteral("Первая"));
    main.show();
    // Dropping the DB table under the open window makes the next command fail inside the store.
    folder.db().exec(QStringLiteral("drop table DB")); // a damaged DB.DAT
    MessageRecorder messages;
    main.OpenDB->trigger();
    // Exactly one error message, its text a fixed sentence followed by SQLite's own message.
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    QCOMPARE(messages.shown[0].text, QStringLiteral("Не удалось выполнить действие.\n\nno such table: DB"));
    // The chooser never appears, and the current database, the title and the create command all
    // stay as they were.
    QVERIFY(!shownWindow<TDB_Form>());
    QVERIFY(main.isVisible());
    QCOMPARE(folder.dm().CurrentDB_ID, 1);
    QVERIFY(main.windowTitle().endsWith(QStringLiteral(" - Первая")));
    QVERIFY(main.NewDB->isEnabled());
    main.close();
}

void TestStartup::standardButtonsAreRussian()
{
    // Installs Qt's Russian translation; QMessageBox then labels its standard buttons in Russian.
    QVERIFY(installQtRussianTranslation(*qApp));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // '&' is removed because a translated label may carry a keyboard accelerator mark.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
}

// Creates a QApplication and runs every slot of TestStartup; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
