// Where the program keeps its data: portable beside the executable, or installed with each user's DB and Koltra.ini
// in his own data folder, started from a copy of the installed demonstration database.

#include "app/About_Frm.h"
#include "app/MainFrm.h"
#include "app/Startup.h"
#include "assessment/DemoDatabase.h"
#include "data/DataLocation.h"
#include "data/DataMod.h"
#include "data/Settings.h"
#include "databases/DB_Frm.h"
#include "people/PeopleRecords.h"
#include "platform/Shell.h"
#include "store/Database.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace TestSupport;
using DataLocation::Mode;

namespace {

// An installation under a temporary prefix, as a package lays it out, and a user's home beside it.
struct Installation
{
    // Members are initialised in declaration order, so root must stay first for the path members
    // below to be built from it. The temporary directory is removed with the struct, taking the
    // fake prefix and home with it.
    QTemporaryDir root;
    QString bin = root.filePath(QStringLiteral("usr/bin"));
    QString share = root.filePath(QStringLiteral("usr/share/koltra"));
    // userData is only a path: neither the constructor nor places() creates it, so tests can check
    // whether prepareUserFolder or runProgram made it.
    QString userData = root.filePath(QStringLiteral("home/.local/share/Brevant/Koltra"));

    // With withDemo false, share holds only the help page, for the cases that need an installation
    // without the demonstration database.
    explicit Installation(bool withDemo = true)
    {
        QDir().mkpath(bin);
        QDir().mkpath(share);
        QFile help(QDir(share).filePath(QStringLiteral("Koltra.html")));
        // Opening for writing is enough to create the help page empty; the file closes when help
        // goes out of scope.
        help.open(QIODevice::WriteOnly);
        if (withDemo) {
            // The share/DB folder is made before the store connects to it and DemoDatabase::create
            // fills it with the demonstration tables.
            QDir().mkpath(demo());
            Database db;
            db.connect(QDir(share).filePath(QStringLiteral("DB")));
            DemoDatabase::create(db);
        }
    }
    // Passes writable as true with no marker or DB folder in bin and share present; the "bin of a
    // prefix" row of choice_data shows this yields installed mode, with data in userData and files
    // in share.
    DataLocation::Places places() const { return DataLocation::choose(bin, userData, true); }
    QString demo() const { return QDir(share).filePath(QStringLiteral("DB")); }
    QString userDb() const { return QDir(userData).filePath(QStringLiteral("DB")); }
};

QStringList tableFiles(const QString& folder)
{
    // Only *.DAT files, sorted by name, so the lists from two folders can be compared directly
    // with QCOMPARE.
    return QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files, QDir::Name);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing file and an empty file
    // compare equal here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList groupNames(const QString& dbFolder)
{
    Database db;
    db.connect(dbFolder);
    // The names are joined in Group_ID order and split again, so two databases compare equal only
    // when they hold the same names in the same order.
    return db
        .scalar(QStringLiteral("select group_concat(Group_Name, '|') from "
                               "(select Group_Name from \"GROUP\" order by Group_ID)"))
        .toString()
        .split(QLatin1Char('|'));
}

#ifdef Q_OS_UNIX
// The owner, group and other bits as Unix writes them (0700).
int unixMode(const QString& path)
{
    const int flags = int(QFileInfo(path).permissions());
    // Qt keeps owner bits at 0x7000, user bits at 0x700, group at 0x70 and other at 0x7; the user
    // bits are skipped and the rest packed into octal digits. For example
    // ReadOwner|WriteOwner|ExeOwner is 0x7000, and 7 << 6 gives 0700.
    return ((flags >> 12) & 7) << 6 | ((flags >> 4) & 7) << 3 | (flags & 7);
}
#endif

// An effective user id of zero writes through folder permissions, so the read-only probe cannot be
// checked then; off Unix this always reports false.
bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

// Each slot builds its own Installation under a fresh temporary folder, and cleanup restores the
// portable location beside the test executable and clears the settings path override, so one
// test's current places never reach the next.
class TestDataLocation : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test folders, so nothing that asks for a standard
    // location touches the real user's data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        DataLocation::setCurrent(DataLocation::portable(QCoreApplication::applicationDirPath()));
        Settings::setFilePathForTesting(QString());
    }

    void choice_data();
    void choice();
    void writableFolderIsProbed();
    void firstStartCopiesDemoOnceAndStoresThere();
    void folderWithoutTableFilesGetsDemo_data();
    void folderWithoutTableFilesGetsDemo();
    void withoutDemoTheDbFolderStartsEmpty();
    void portableFolderIsLeftAlone();
    void dataFolderThatCannotBeMadeIsReported();
    void installedStartOpensUsersDemoAndShowsItsFolder();
};

// Each row sets up bin: marker puts a "portable" file there, dbFolder a DB subfolder, writable is
// what choose is told about bin, and share keeps or removes usr/share/koltra. The last three
// columns are the expected mode, the data root and the folder the shipped files come from.
void TestDataLocation::choice_data()
{
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("dbFolder");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("share");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("dataIn");  // program / user
    QTest::addColumn<QString>("filesIn"); // program / share

    QTest::newRow("writable program folder with DB") << false << true << true << false << false << "program"
                                                     << "program";
    // The marker keeps portable mode even though bin is read-only.
    QTest::newRow("marker in a read-only folder") << true << true << false << true << false << "program"
                                                  << "program";
    QTest::newRow("marker without DB") << true << false << true << false << false << "program"
                                       << "program";
    // A read-only bin without a marker is installed even with a DB folder, but with share removed
    // the files still come from bin.
    QTest::newRow("read-only folder with DB") << false << true << false << false << true << "user"
                                              << "program";
    // No DB in bin and share present: installed, with files from share.
    QTest::newRow("bin of a prefix") << false << false << true << true << true << "user"
                                     << "share";
    // Same as the row above with bin read-only: writability does not change the outcome here.
    QTest::newRow("bin of a prefix, read-only") << false << false << false << true << true << "user"
                                                << "share";
    // A DB folder in a writable bin keeps portable mode even when share exists.
    QTest::newRow("share beside a writable DB") << false << true << true << true << false << "program"
                                                << "program";
}

void TestDataLocation::choice()
{
    QFETCH(bool, marker);
    QFETCH(bool, dbFolder);
    QFETCH(bool, writable);
    QFETCH(bool, share);
    QFETCH(bool, installed);
    QFETCH(QString, dataIn);
    QFETCH(QString, filesIn);

    // Built without the demonstration so share holds only the help page and can be removed for
    // rows that want no share.
    Installation installation(false);
    if (!share)
        QVERIFY(QDir(installation.share).removeRecursively());
    if (marker)
        QVERIFY(QFile(QDir(installation.bin).filePath(QStringLiteral("portable"))).open(QIODevice::WriteOnly));
    if (dbFolder)
        QVERIFY(QDir(installation.bin).mkdir(QStringLiteral("DB")));

    const auto places = DataLocation::choose(installation.bin, installation.userData, writable);
    QCOMPARE(places.mode, installed ? Mode::Installed : Mode::Portable);
    QCOMPARE(places.programDir, installation.bin);
    // dataDir, the DB folder and the settings file all hang from one root, so choosing the data
    // folder moves all three together.
    const QString data = dataIn == QLatin1String("user") ? installation.userData : installation.bin;
    QCOMPARE(places.dataDir, data);
    QCOMPARE(places.databaseFolder(), QDir(data).filePath(QStringLiteral("DB")));
    QCOMPARE(places.settingsFile(), QDir(data).filePath(QStringLiteral("Koltra.ini")));
    const QString files = filesIn == QLatin1String("share") ? installation.share : installation.bin;
    // The files paths are compared after cleanPath, so a path written with "." or ".." segments
    // still matches.
    QCOMPARE(QDir::cleanPath(places.filesDir), files);
    QCOMPARE(QDir::cleanPath(places.helpFile()), QDir(files).filePath(QStringLiteral("Koltra.html")));
    QCOMPARE(QDir::cleanPath(places.instructionFile()), QDir(files).filePath(QStringLiteral("Instruct.rtf")));
    QCOMPARE(QDir::cleanPath(places.templateFile()), QDir(files).filePath(QStringLiteral("Templates/Koltra.xlt")));
    // choose only decides; making the user's folder is left to prepareUserFolder.
    QVERIFY(!QFileInfo::exists(installation.userData)); // choosing creates nothing
}

void TestDataLocation::writableFolderIsProbed()
{
    QTemporaryDir dir;
    QVERIFY(DataLocation::isWritableFolder(dir.path()));
    // A successful probe must leave nothing behind, hidden entries included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!DataLocation::isWritableFolder(dir.filePath(QStringLiteral("missing"))));
    // Owner read and execute only, so the probe's write should fail. Write permission is restored
    // before any check that could return early, or the temporary directory could not be removed.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const bool writable = DataLocation::isWritableFolder(dir.path());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (runningAsRoot())
        QSKIP("root writes into a folder without write permission: the read-only case is covered by the table");
    QVERIFY(!writable);
}

void TestDataLocation::firstStartCopiesDemoOnceAndStoresThere()
{
    Installation installation;
    const auto places = installation.places();
    QCOMPARE(places.mode, Mode::Installed);
    const QStringList demoFiles = tableFiles(installation.demo());
    // The demonstration is expected to hold five table files; the last check relies on this when
    // one removed file leaves four.
    QCOMPARE(demoFiles.size(), 5);

    DataLocation::prepareUserFolder(places);
    QCOMPARE(tableFiles(installation.userDb()), demoFiles);
    for (const QString& name : demoFiles) {
        QCOMPARE(contents(QDir(installation.userDb()).filePath(name)),
                 contents(QDir(installation.demo()).filePath(name)));
#ifdef Q_OS_UNIX
        // Copied tables are 0600 and the folders 0700, so only the owner can read the user's data.
        QCOMPARE(unixMode(QDir(installation.userDb()).filePath(name)), 0600);
#endif
    }
#ifdef Q_OS_UNIX
    QCOMPARE(unixMode(installation.userData), 0700);
    QCOMPARE(unixMode(installation.userDb()), 0700);
#endif
    // userData holds only DB: no temporary or partial copy is left beside it.
    QCOMPARE(QDir(installation.userData).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("DB")}); // no half copy left beside it

    // The program's own store writes go to the user's copy, never to the installed demonstration.
    const QByteArray installedGroups = contents(QDir(installation.demo()).filePath(QStringLiteral("Group.DAT")));
    {
        // The block ends the module's lifetime before the folders are opened again below.
        TMain_DataModule module(places);
        QVERIFY(module.DataModuleCreate());
        // The lowest DB_ID is the first database record; the new group is attached to it.
        const qint32 dbId = module.Main_Database.scalar(QStringLiteral("select min(DB_ID) from DB")).toInt();
        // The group is added through the program's own record code, so the write lands wherever
        // the module connected.
        PeopleRecords::addGroup(module.Main_Database, dbId, QStringLiteral("8 «Б»"), QDate(2026, 9, 1), {});
    }
    QVERIFY(groupNames(installation.userDb()).contains(QStringLiteral("8 «Б»")));
    QVERIFY(!groupNames(installation.demo()).contains(QStringLiteral("8 «Б»")));
    // The installed Group.DAT is compared byte for byte, so even a rewrite that kept the same
    // names would fail.
    QCOMPARE(contents(QDir(installation.demo()).filePath(QStringLiteral("Group.DAT"))), installedGroups);

    // The next start finds the user's data and copies nothing over it.
    DataLocation::prepareUserFolder(places);
    // A second preparation leaves a folder that has tables as it is, so the added group survives.
    QVERIFY(groupNames(installation.userDb()).contains(QStringLiteral("8 «Б»")));

    // A folder holding even one table file is the user's: the others are not brought in.
    QVERIFY(QFile::remove(QDir(installation.userDb()).filePath(QStringLiteral("Pairs.DAT"))));
    DataLocation::prepareUserFolder(places);
    // Four, not five: a missing table is not restored from the demonstration.
    QCOMPARE(tableFiles(installation.userDb()).size(), 4);
}

void TestDataLocation::folderWithoutTableFilesGetsDemo_data()
{
    // A null QString means nothing is put into the folder beforehand.
    QTest::addColumn<QString>("present"); // a file already in the user's DB folder, or none

    QTest::newRow("empty DB folder") << QString();
    QTest::newRow("DB folder with another file") << QStringLiteral("notes.txt");
}

void TestDataLocation::folderWithoutTableFilesGetsDemo()
{
    QFETCH(QString, present);
    Installation installation;
    QVERIFY(QDir().mkpath(installation.userDb()));
    if (!present.isEmpty()) {
        QFile file(QDir(installation.userDb()).filePath(present));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    DataLocation::prepareUserFolder(installation.places());
    QStringList expected = tableFiles(installation.demo());
    QCOMPARE(tableFiles(installation.userDb()), expected);
    // The copy holds the same groups in the same order as the demonstration.
    QVERIFY(groupNames(installation.userDb()) == groupNames(installation.demo()));
    if (!present.isEmpty())
        QCOMPARE(contents(QDir(installation.userDb()).filePath(present)), QByteArray("kept"));
    QCOMPARE(QDir(installation.userData).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("DB")});
}

void TestDataLocation::withoutDemoTheDbFolderStartsEmpty()
{
    // A program folder installed without the demonstration: the store makes empty tables in the new folder.
    Installation installation(false);
    DataLocation::prepareUserFolder(installation.places());
    // With no demonstration the DB folder is still created, but nothing is copied into it.
    QVERIFY(QFileInfo(installation.userDb()).isDir());
    TMain_DataModule module(installation.places());
    QVERIFY(module.DataModuleCreate());
    // The store creates its tables on opening, with no DB record in them.
    QCOMPARE(module.Main_Database.scalar(QStringLiteral("select count(*) from DB")).toInt(), 0);
    QVERIFY(!tableFiles(installation.userDb()).isEmpty());
}

void TestDataLocation::portableFolderIsLeftAlone()
{
    Installation installation;
    // Portable places: preparation must create neither DB in bin nor the user folder, even though
    // a demonstration exists in share.
    const auto places = DataLocation::portable(installation.bin);
    DataLocation::prepareUserFolder(places);
    QVERIFY(!QFileInfo::exists(QDir(installation.bin).filePath(QStringLiteral("DB"))));
    QVERIFY(!QFileInfo::exists(installation.userData));
}

void TestDataLocation::dataFolderThatCannotBeMadeIsReported()
{
    Installation installation;
    // Where the user's folder should go, a file stands.
    QVERIFY(QDir().mkpath(QFileInfo(installation.userData).absolutePath()));
    QVERIFY(QFile(installation.userData).open(QIODevice::WriteOnly));
    const auto places = installation.places();

    MessageRecorder messages;
    // The program exits with 1 and shows exactly one error naming the folder.
    QCOMPARE(runProgram(places), 1);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].icon, Messages::Icon::Error);
    // The path is expected in native separators, as shown to the user; QVERIFY2 prints the actual
    // text if it is missing.
    QVERIFY2(messages.shown[0].text.contains(QDir::toNativeSeparators(installation.userData)),
             qPrintable(messages.shown[0].text));
    // The obstructing file is neither removed nor replaced.
    QVERIFY(QFileInfo(installation.userData).isFile()); // left as it was found
}

void TestDataLocation::installedStartOpensUsersDemoAndShowsItsFolder()
{
    Installation installation;
    const auto places = installation.places();
    // The settings path follows the current places, so setCurrent comes before Settings::filePath
    // is read.
    DataLocation::setCurrent(places);
    QCOMPARE(Settings::filePath(), QDir(installation.userData).filePath(QStringLiteral("Koltra.ini")));

    QStringList opened;
    // Targets are recorded instead of opened; returning true reports a successful open.
    Shell::setHandlerForTesting([&](const QString& target) {
        opened << target;
        return true;
    });
    QString chooserFirstRow;
    QString aboutText;
    Qt::TextInteractionFlags aboutFlags;
    // Handlers nest in the order windows appear: each registers the next window's handler before
    // the action that shows it, from the chooser through the main window to the about box.
    whenShown<TDB_Form>([&](TDB_Form* chooser) {
        // Read while the chooser is shown, so the current row is the first database record.
        chooserFirstRow = Main_DataModule->DB_Table.asString(QStringLiteral("DB_Name"));
        whenShown<TMain_Form>([&](TMain_Form* main) {
            main->Help->trigger();
            whenShown<TAbout_Form>([&](TAbout_Form* about) {
                auto* label = child<QLabel>(about, "DataFolder_Label");
                aboutText = label->text();
                aboutFlags = label->textInteractionFlags();
                QTest::mouseClick(child<QPushButton>(about, "Ok_But"), Qt::LeftButton);
            });
            main->About->trigger();
            // Exit ends the run, letting runProgram return 0.
            main->Exit->trigger();
        });
        QTest::mouseClick(child<QPushButton>(chooser, "OK_But"), Qt::LeftButton);
    });
    QCOMPARE(runProgram(places), 0);
    // The handler captures the local list by reference, so it is cleared before the function
    // returns.
    Shell::setHandlerForTesting({});

    QCOMPARE(chooserFirstRow, QStringLiteral("Демонстрационная база"));
    // Help is opened exactly once, and from share, not from bin.
    QCOMPARE(opened, QStringList{QDir(installation.share).filePath(QStringLiteral("Koltra.html"))});
    QCOMPARE(aboutText, QStringLiteral("Папка данных:\n%1").arg(QDir::toNativeSeparators(installation.userData)));
    // The data folder label must be selectable with both mouse and keyboard.
    QVERIFY(aboutFlags.testFlag(Qt::TextSelectableByMouse));
    QVERIFY(aboutFlags.testFlag(Qt::TextSelectableByKeyboard));
    // The main window keeps its splitter in the user's settings file; nothing is written beside the program.
    QVERIFY(QFileInfo::exists(QDir(installation.userData).filePath(QStringLiteral("Koltra.ini"))));
    // bin stays empty: nothing is written beside the program.
    QCOMPARE(QDir(installation.bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    // The run leaves the same table files as the demonstration.
    QCOMPARE(tableFiles(installation.userDb()), tableFiles(installation.demo()));
}

// QTEST_MAIN creates the application object whose directory cleanup uses as the portable location.
QTEST_MAIN(TestDataLocation)
#include "tst_datalocation.moc"
