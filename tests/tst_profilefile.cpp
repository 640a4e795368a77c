/*
 * Tests ProfileFile, which reads and writes integer keys in a sectioned text settings file; the
 * Settings layer built on it; and the SystemColors conversions between 32-bit colour values and
 * palette colours. Each test gets a fresh temporary folder from init. cleanup restores the current
 * folder, clears the Settings path override and makes files writable again before the folder is
 * deleted. Data-driven tests pair a _data method that builds rows with a body that fetches them,
 * writes raw bytes, makes one call and compares exact bytes or values. Write tests also check the
 * file's mode, inode, folder listing and the thrown ProfileError, so a skipped, partial or stray
 * write shows.
 */
#include "data/Settings.h"
#include "platform/ProfileFile.h"
#include "platform/SystemColors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
// The line break expected in a file or section that ProfileFile creates from nothing; the CRLF
// rows show that an existing file keeps its own break style.
const QByteArray NewFileBreak = "\r\n";
#else
const QByteArray NewFileBreak = "\n";
#endif

// Read bits for everyone and no write bits: used both to block writes and as the exact mode
// expected back after a failed write.
const QFileDevice::Permissions ReadOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// QIODevice::WriteOnly truncates, and no text mode is set, so CR, LF and BOM bytes reach the file
// exactly as given.
void writeBytes(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// The mode bits only: the "user" flags say what the current user may do, which for root is everything.
QFileDevice::Permissions modeOf(const QString& path)
{
    return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// Returns a marker instead of failing, so a missing file shows up as a byte mismatch in the
// caller's QCOMPARE.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// Every role of every group has its own colour, so a wrong role or group cannot go unnoticed. None is black.
QPalette fixturePalette()
{
    // The red component 20 + 80 * group tells the groups apart and the green 10 * role tells the
    // roles apart. For example, Inactive (2) with role 5 gives (180, 50, 7).
    QPalette palette(QColor(1, 2, 3));
    for (const auto group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            palette.setColor(group, QPalette::ColorRole(role), QColor(20 + 80 * int(group), 10 * role, 7));
    }
    return palette;
}

// Order matters: settingsDefaults_data refers to these keys by index, 0 for FirstColor through 6
// for DoubleClick, so adding or moving a key means updating those rows too.
const Settings::Key* const AllKeys[] = {&Settings::FirstColor,   &Settings::SecondColor, &Settings::IsShowNumber,
                                        &Settings::IsShowExpert, &Settings::TypeGraph,   &Settings::Splitter,
                                        &Settings::DoubleClick};

} // namespace

// QTest runs the private slots in declaration order, calling init before each one and cleanup
// after it.
class TestProfileFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readWithoutFileGivesDefaults();
    void readInteger_data();
    void readInteger();
    void readSeesChangesBetweenCalls();

    void writeInteger_data();
    void writeInteger();
    void writeCreatesMissingFile();
    void unchangedValueIsNotRewritten();
    void writeFailure_data();
    void writeFailure();
    void shortWriteIsAFailure();
    void writableFileInReadOnlyFolderIsWritten();

    void settingsDefaults_data();
    void settingsDefaults();
    void settingsFilePath();
    void settingsFailedWriteKeepsEarlierWrites();

    void toColor_data();
    void toColor();
    void systemColorIndex_data();
    void systemColorIndex();
    void toValue_data();
    void toValue();

private:
    // The default name is the one Settings uses by default (see settingsFilePath), so Settings and
    // ProfileFile tests point at the same file.
    QString filePath(const QString& name = QStringLiteral("Koltra.ini")) const { return m_dir->filePath(name); }

    // Held by pointer so that each init makes a new folder and the reset in cleanup deletes it
    // with all its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Saved because writeFailure changes the current folder for relative paths, and that must not
    // leak into later tests.
    QString m_startDir;
};

void TestProfileFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_startDir = QDir::currentPath();
}

void TestProfileFile::cleanup()
{
    // Restore the current folder before the temporary folder is deleted, in case it is the current
    // folder.
    QDir::setCurrent(m_startDir);
    // An empty path makes Settings fall back to its default file, as settingsFilePath checks.
    Settings::setFilePathForTesting(QString());
    // A read-only file must not keep the folder from being removed on other systems.
    const auto entries = QDir(m_dir->path()).entryInfoList(QDir::Files);
    for (const QFileInfo& entry : entries)
        QFile::setPermissions(entry.filePath(), entry.permissions() | QFileDevice::WriteOwner);
    // Destroying the QTemporaryDir removes the folder recursively.
    m_dir.reset();
}

// Reading a missing file returns each given default and leaves nothing behind.
void TestProfileFile::readWithoutFileGivesDefaults()
{
    const ProfileFile profile(filePath());
    QCOMPARE(profile.readInteger("Interface", "FirstColor", -16777192), -16777192);
    QCOMPARE(profile.readInteger("Interface", "TypeGraph", 0), 0);
    QVERIFY2(!QFile::exists(filePath()), "reading must not create the file");
}

// A row expecting 77 means the value was rejected or the key was not found. Whitespace around
// names and values is trimmed, CRLF and a UTF-8 BOM are accepted, and no final break is needed.
void TestProfileFile::readInteger_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected"); // the default is 77

    QTest::newRow("decimal") << QByteArray("[Interface]\nA=42\n") << 42;
    QTest::newRow("negative") << QByteArray("[Interface]\nA=-16777192\n") << -16777192;
    QTest::newRow("plus sign") << QByteArray("[Interface]\nA=+7\n") << 7;
    QTest::newRow("int max") << QByteArray("[Interface]\nA=2147483647\n") << 2147483647;
    QTest::newRow("int min") << QByteArray("[Interface]\nA=-2147483648\n") << int(-2147483647 - 1);
    QTest::newRow("whitespace around") << QByteArray("  [ Interface ] \n \t A \t=  42 \t\n") << 42;
    QTest::newRow("CRLF") << QByteArray("[Interface]\r\nA=42\r\n") << 42;
    QTest::newRow("no final break") << QByteArray("[Interface]\nA=42") << 42;
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF[Interface]\nA=42\n") << 42;

    // Hex, written with 0x, 0X or $, is read as a 32-bit pattern, so 0xFF000018 gives -16777192
    // and 0xFFFFFFFF gives -1.
    QTest::newRow("hex 0x red") << QByteArray("[Interface]\nA=0x000000FF\n") << 255;
    QTest::newRow("hex system colour") << QByteArray("[Interface]\nA=0xFF000018\n") << -16777192;
    QTest::newRow("hex 0X lower digits") << QByteArray("[Interface]\nA=0Xffffffff\n") << -1;
    QTest::newRow("hex dollar") << QByteArray("[Interface]\nA=$FF\n") << 255;
    QTest::newRow("hex dollar high bit") << QByteArray("[Interface]\nA=$ff000018\n") << -16777192;

    // Values outside the 32-bit range give the default; they are neither wrapped nor clamped.
    QTest::newRow("above int max") << QByteArray("[Interface]\nA=2147483648\n") << 77;
    QTest::newRow("below int min") << QByteArray("[Interface]\nA=-2147483649\n") << 77;
    QTest::newRow("huge decimal") << QByteArray("[Interface]\nA=99999999999999999999999\n") << 77;
    QTest::newRow("hex above 32 bits") << QByteArray("[Interface]\nA=0x100000000\n") << 77;

    // Any leftover or misplaced character rejects the whole value, and a bare sign or bare prefix
    // is not a number.
    QTest::newRow("trailing letters") << QByteArray("[Interface]\nA=12abc\n") << 77;
    QTest::newRow("letters") << QByteArray("[Interface]\nA=abc\n") << 77;
    QTest::newRow("fraction") << QByteArray("[Interface]\nA=1.5\n") << 77;
    QTest::newRow("exponent") << QByteArray("[Interface]\nA=1e3\n") << 77;
    QTest::newRow("inner space") << QByteArray("[Interface]\nA=1 2\n") << 77;
    QTest::newRow("empty value") << QByteArray("[Interface]\nA=\n") << 77;
    QTest::newRow("sign only") << QByteArray("[Interface]\nA=-\n") << 77;
    QTest::newRow("0x only") << QByteArray("[Interface]\nA=0x\n") << 77;
    QTest::newRow("dollar only") << QByteArray("[Interface]\nA=$\n") << 77;
    QTest::newRow("bad hex digit") << QByteArray("[Interface]\nA=0xFG\n") << 77;

    // Section and key names match case-insensitively, the first matching line wins, lines starting
    // with ';' are skipped, and a key before any section header belongs to no section.
    QTest::newRow("names case-insensitive") << QByteArray("[iNTERFACE]\na=3\n") << 3;
    QTest::newRow("missing section") << QByteArray("[Other]\nA=1\n") << 77;
    QTest::newRow("missing key") << QByteArray("[Interface]\nB=1\n") << 77;
    QTest::newRow("key in the next section") << QByteArray("[Interface]\nB=1\n[Other]\nA=1\n") << 77;
    QTest::newRow("key before any section") << QByteArray("A=1\n[Interface]\n") << 77;
    QTest::newRow("commented out") << QByteArray("[Interface]\n;A=1\n") << 77;
    QTest::newRow("first of two lines") << QByteArray("[Interface]\nA=1\nA=2\n") << 1;
    QTest::newRow("key and equals sign on two lines") << QByteArray("[Interface]\nA\n=5\n") << 77;
    // The test expects "[Interface" with no closing bracket to still open the Interface section,
    // so A=5 is found.
    QTest::newRow("unclosed section name") << QByteArray("[Interface\nA=5\n") << 5;

    // A large file is read up to a bound (1 MB): a key within it is found, one beyond it takes its default.
    const QByteArray filler = QByteArray("строка без знака равенства\n").repeated(20000); // 0.6 MB
    // The filler lines have no '=' and are skipped; here the key still lies inside the read bound.
    QTest::newRow("key after 0.6 MB") << QByteArray("[Interface]\n" + filler + "A=5\n") << 5;
    // Two fillers, about 1.2 MB, push the key past the bound, so the default comes back even
    // though the key is in the file.
    QTest::newRow("key after 1.2 MB") << QByteArray("[Interface]\n" + filler + filler + "A=5\n") << 77;
}

void TestProfileFile::readInteger()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expected);

    writeBytes(filePath(), content);
    // A new ProfileFile per row, reading a file that writeBytes has just replaced.
    QCOMPARE(ProfileFile(filePath()).readInteger("Interface", "A", 77), expected);
}

// The object keeps nothing between calls: each read opens the file again, so a rewrite or a
// removal on disk is seen at once.
void TestProfileFile::readSeesChangesBetweenCalls()
{
    const ProfileFile profile(filePath());
    writeBytes(filePath(), "[Interface]\nA=1\n");
    QCOMPARE(profile.readInteger("Interface", "A", 77), 1);
    writeBytes(filePath(), "[Interface]\nA=2\n");
    QCOMPARE(profile.readInteger("Interface", "A", 77), 2);
    QVERIFY(QFile::remove(filePath()));
    QCOMPARE(profile.readInteger("Interface", "A", 77), 77);
}

// Rows give the exact bytes before and after. An existing value is replaced in place, keeping
// every other byte. A new key goes after the section's last non-blank line. A missing section is
// added at the end using the file's own line break.
void TestProfileFile::writeInteger_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("after"); // section is always "Interface"

    // FirstColor also appears under [Other], so only the Interface line may change.
    const QByteArray mixed = "; Koltra settings\n"
                             "[Other]\n"
                             "FirstColor=7\n"
                             "\n"
                             "[Interface]\n"
                             "; colours\n"
                             "FirstColor=1\n"
                             "SecondColor=2\n"
                             "\n"
                             "[Tail]\n"
                             "X=1\n";
    QTest::newRow("replace value, rest kept")
        << mixed << "FirstColor" << 255 << QByteArray(mixed).replace("FirstColor=1\n", "FirstColor=255\n");
    QTest::newRow("replace value in CRLF file")
        << QByteArray("[Interface]\r\nA=1\r\n\r\n[Tail]\r\nX=1\r\n") << "A" << -16777192
        << QByteArray("[Interface]\r\nA=-16777192\r\n\r\n[Tail]\r\nX=1\r\n");
    // Only the value text changes: " firstcolor = 0xFF000018 \r\n" becomes " firstcolor = 5 \r\n",
    // keeping the spaces, the lower-case name and the CR, even though the header line uses LF.
    QTest::newRow("names case-insensitive, file's spelling and spacing kept")
        << QByteArray("[INTERFACE]\n firstcolor = 0xFF000018 \r\n") << "FirstColor" << 5
        << QByteArray("[INTERFACE]\n firstcolor = 5 \r\n");
    QTest::newRow("fill empty value") << QByteArray("[Interface]\nA=\n") << "A" << 3
                                      << QByteArray("[Interface]\nA=3\n");
    // Only the first Interface section is touched, and the later A=9 stays.
    QTest::newRow("first of duplicate sections") << QByteArray("[Interface]\nA=1\n[Other]\n[Interface]\nA=9\n") << "A"
                                                 << 2 << QByteArray("[Interface]\nA=2\n[Other]\n[Interface]\nA=9\n");
    QTest::newRow("BOM kept") << QByteArray("\xEF\xBB\xBF[Interface]\nA=1\n") << "A" << 2
                              << QByteArray("\xEF\xBB\xBF[Interface]\nA=2\n");

    // Blank lines before the next section stay after the inserted key.
    QTest::newRow("new key after last non-blank line")
        << QByteArray("[Interface]\nA=1\n; note\n\n\n[Tail]\nX=1\n") << "B" << 2
        << QByteArray("[Interface]\nA=1\n; note\nB=2\n\n\n[Tail]\nX=1\n");
    QTest::newRow("new key in CRLF file")
        << QByteArray("[Interface]\r\nA=1\r\n") << "B" << 2 << QByteArray("[Interface]\r\nA=1\r\nB=2\r\n");
    // The new line gets a break before it but none after, so the file still ends without a break.
    QTest::newRow("new key, last line without break")
        << QByteArray("[Interface]\nA=1") << "B" << 2 << QByteArray("[Interface]\nA=1\nB=2");
    QTest::newRow("new key in empty last section")
        << QByteArray("[Other]\nX=1\n[Interface]\n") << "B" << 2 << QByteArray("[Other]\nX=1\n[Interface]\nB=2\n");
    // A line starting with ';' is not a match, so the key is inserted after it instead of
    // replacing it.
    QTest::newRow("commented key is not the key")
        << QByteArray("[Interface]\n;A=1\n") << "A" << 2 << QByteArray("[Interface]\n;A=1\nA=2\n");
    QTest::newRow("key before any section is not the key")
        << QByteArray("A=1\n[Interface]\n") << "A" << 2 << QByteArray("A=1\n[Interface]\nA=2\n");

    // The new section follows the existing trailing blank line and uses the file's CRLF breaks.
    QTest::newRow("new section in CRLF file") << QByteArray("[Other]\r\nX=1\r\n\r\n") << "B" << 2
                                              << QByteArray("[Other]\r\nX=1\r\n\r\n[Interface]\r\nB=2\r\n");
    QTest::newRow("new section, last line without break")
        << QByteArray("[Other]\nX=1") << "B" << 2 << QByteArray("[Other]\nX=1\n[Interface]\nB=2");
    // With no existing break to copy, the platform's NewFileBreak is used.
    QTest::newRow("empty file") << QByteArray() << "B" << 2 << "[Interface]" + NewFileBreak + "B=2" + NewFileBreak;
}

void TestProfileFile::writeInteger()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(int, value);
    QFETCH(QByteArray, after);

    // The file is written first, so every row tests the update path rather than the creation path.
    writeBytes(filePath(), before);
    // Not the mode a new file would get, so a replaced file that lost its mode shows. Read back, because Windows
    // keeps only a read-only mark.
    QVERIFY(
        QFile::setPermissions(filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    // Read back after setting it, since Windows keeps only a read-only mark, not these bits.
    const QFileDevice::Permissions mode = modeOf(filePath());

    ProfileFile profile(filePath());
    profile.writeInteger("Interface", key, value);
    QCOMPARE(readBytes(filePath()), after);
    // Reads through the same object to confirm that the written value parses back.
    QCOMPARE(profile.readInteger("Interface", key, 77), value);
    QCOMPARE(modeOf(filePath()), mode);
}

// Writing to a missing file creates it. A new section goes at the end, and a later key for
// Interface is inserted into that section, before [Other], not appended to the file.
void TestProfileFile::writeCreatesMissingFile()
{
    ProfileFile profile(filePath());
    profile.writeInteger("Interface", "A", 1);
    QCOMPARE(readBytes(filePath()), "[Interface]" + NewFileBreak + "A=1" + NewFileBreak);
    profile.writeInteger("Other", "X", -2);
    profile.writeInteger("Interface", "B", 3);
    QCOMPARE(readBytes(filePath()), "[Interface]" + NewFileBreak + "A=1" + NewFileBreak + "B=3" + NewFileBreak +
                                        "[Other]" + NewFileBreak + "X=-2" + NewFileBreak);
    // Only the settings file is left in the folder, so no temporary file from the write remains.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Koltra.ini"});
}

void TestProfileFile::unchangedValueIsNotRewritten()
{
    // Writing the value the file holds already leaves the file alone: the main window's close need not wait for a
    // new file to reach the disk. A new file replaces the old one, so its inode tells whether it was written.
    const auto inode = [this] {
        // Zero-initialised so the struct is defined even when stat fails; a failed stat returns
        // inode 0.
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(filePath()).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    ProfileFile profile(filePath());
    profile.writeInteger("Interface", "Splitter", 250);
    const ino_t first = inode();
    // Same key in another case and the same value: it is matched case-insensitively, so the file
    // must keep its inode.
    profile.writeInteger("Interface", "splitter", 250);
    QCOMPARE(inode(), first);
    profile.writeInteger("Interface", "Splitter", 251);
    // A different value produces a new file that takes the old one's place, so the inode changes.
    QVERIFY(inode() != first);
    QCOMPARE(profile.readInteger("Interface", "Splitter", 0), 251);
}

void TestProfileFile::writeFailure_data()
{
    // The obstacle is "read-only" (an existing file with no write bits), "folder" (a folder sits
    // at the path) or empty (the parent folder is missing).
    QTest::addColumn<QString>("path"); // relative to the temporary folder
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("relative"); // pass the path relative to the current folder

    QTest::newRow("read-only file") << "Koltra.ini"
                                    << "read-only" << false;
    QTest::newRow("missing folder") << "missing/Koltra.ini"
                                    << "" << false;
    QTest::newRow("path is a folder") << "Koltra.ini"
                                      << "folder" << false;
    QTest::newRow("relative path, message has the full path") << "missing/Koltra.ini"
                                                              << "" << true;
}

void TestProfileFile::writeFailure()
{
    QFETCH(QString, path);
    QFETCH(QString, obstacle);
    QFETCH(bool, relative);

    const QByteArray content = "[Interface]\r\nA=1\r\n";
    if (obstacle == "read-only") {
        writeBytes(filePath(path), content);
        QVERIFY(QFile::setPermissions(filePath(path), ReadOnly));
    } else if (obstacle == "folder") {
        QVERIFY(QDir(m_dir->path()).mkdir(path));
    }
    if (relative)
        QVERIFY(QDir::setCurrent(m_dir->path()));
    // absoluteFilePath resolves a relative path against the current folder set just above and
    // leaves an absolute path as it is, so both cases expect the same full native path in the
    // message.
    const QString expected =
        "Unable to write to " +
        QDir::toNativeSeparators(QDir::current().absoluteFilePath(relative ? path : filePath(path)));
    // Listed before the writes, so any file left behind by a failed write shows in the comparison
    // at the end.
    const QStringList entriesBefore = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    ProfileFile profile(relative ? path : filePath(path));
    // Both the replace-in-place path and the insert path have to throw.
    for (const QString& key : {QStringLiteral("A"), QStringLiteral("B")}) { // an existing key and a new one
        try {
            profile.writeInteger("Interface", key, 2);
            QFAIL("the write did not fail");
        } catch (const ProfileError& error) {
            QCOMPARE(error.message(), expected);
            // what() must carry the same text as message(), encoded as UTF-8.
            QCOMPARE(QString::fromUtf8(error.what()), expected);
        }
    }

    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entriesBefore);
    // A failed write leaves the read-only file's bytes and mode untouched.
    if (obstacle == "read-only") {
        QCOMPARE(readBytes(filePath(path)), content);
        QCOMPARE(modeOf(filePath(path)), ReadOnly);
    }
}

void TestProfileFile::shortWriteIsAFailure()
{
#ifdef Q_OS_UNIX
    // A full disk, played by a file size limit. The limit is set in a child process so that the test's own output
    // is not cut off; the child reports by its exit code.
    const QString path = filePath(QStringLiteral("Koltra.ini"));
    const QByteArray content = "[Interface]\nA=1\n";
    writeBytes(path, content);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit return an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is the 16 bytes of content plus 8, so 24 bytes. Adding
        // "LongKeyName=123456789\n" needs 38, so the write is cut short.
        const rlimit limit{rlim_t(content.size() + 8), rlim_t(content.size() + 8)};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            ProfileFile(path).writeInteger(QStringLiteral("Interface"), QStringLiteral("LongKeyName"), 123456789);
        } catch (const ProfileError&) {
            // _exit skips the exit handlers the child copied from the test process; exit code 0
            // means ProfileError was thrown and 1 means the write appeared to succeed.
            _exit(0);
        }
        _exit(1);
    }
    int status = 0;
    // waitpid reaps the child; only a normal exit with code 0 passes.
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);   // the write failed loudly
    QCOMPARE(readBytes(path), content); // and the file is as it was
#else
    QSKIP("needs a file size limit");
#endif
}

// When the folder does not allow new files, an existing writable file must still be updated in
// place, both by inserting a key and by replacing one.
void TestProfileFile::writableFileInReadOnlyFolderIsWritten()
{
#ifdef Q_OS_WIN
    QSKIP("a folder's read-only mark does not stop writes into it on Windows");
#endif
    const QString folder = filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("Koltra.ini"));
    writeBytes(path, "[Interface]\nA=1\n");
    // Saved so the scope guard can restore it; otherwise cleanup could not delete the file inside.
    const QFileDevice::Permissions openFolder = QFile::permissions(folder);
    QVERIFY(QFile::setPermissions(folder,
                                  ReadOnly | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    const auto reopen = qScopeGuard([&] { QFile::setPermissions(folder, openFolder); });
    // If a new file can be created anyway, as for root, the folder does not block anything and the
    // case cannot be tested.
    QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QSKIP("this user can write into a read-only folder (root)");
    }
    try {
        ProfileFile(path).writeInteger(QStringLiteral("Interface"), QStringLiteral("B"), 2);
        ProfileFile(path).writeInteger(QStringLiteral("Interface"), QStringLiteral("A"), 3);
    } catch (const ProfileError& error) {
        QFAIL(qPrintable(error.message()));
    }
    // Two separate ProfileFile objects: B is inserted after A, and then A is replaced in the same
    // file.
    QCOMPARE(readBytes(path), QByteArray("[Interface]\nA=3\nB=2\n"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Koltra.ini"});
}

void TestProfileFile::settingsDefaults_data()
{
    // Each row names the stored key name and the default that Settings returns when the file lacks
    // the key.
    QTest::addColumn<int>("key"); // index into AllKeys
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");

    QTest::newRow("FirstColor") << 0 << "FirstColor" << -16777192;
    QTest::newRow("SecondColor") << 1 << "SecondColor" << 16777215;
    QTest::newRow("IsShowNumber") << 2 << "IsShowNumber" << 1;
    QTest::newRow("IsShowExpert") << 3 << "IsShowExpert" << 1;
    QTest::newRow("TypeGraph") << 4 << "TypeGraph" << 0;
    QTest::newRow("Splitter") << 5 << "Splitter" << 0;
    QTest::newRow("DoubleClick") << 6 << "DoubleClick" << 0;
}

void TestProfileFile::settingsDefaults()
{
    QFETCH(int, key);
    QFETCH(QString, name);
    QFETCH(int, expected);

    const Settings::Key& k = *AllKeys[key];
    QCOMPARE(QString::fromLatin1(k.name), name);
    Settings::setFilePathForTesting(filePath());
    // No file exists yet in the fresh temporary folder.
    QCOMPARE(Settings::read(k), expected); // first run: no file

    // Another section with the same key must not count; the key's own line must.
    writeBytes(filePath(), "[Other]\n" + name.toLatin1() + "=12345\n");
    QCOMPARE(Settings::read(k), expected);
    // The section and key in lower case still count, matching ProfileFile's case-insensitive
    // lookup.
    writeBytes(filePath(), "[interface]\n" + name.toLower().toLatin1() + "=12345\n");
    QCOMPARE(Settings::read(k), 12345);
}

void TestProfileFile::settingsFilePath()
{
    // By default the file lies next to the executable; QTEST_GUILESS_MAIN provides the
    // QCoreApplication this needs.
    QCOMPARE(Settings::filePath(), QCoreApplication::applicationDirPath() + "/Koltra.ini");
    Settings::setFilePathForTesting(filePath("other.ini"));
    QCOMPARE(Settings::filePath(), filePath("other.ini"));
    // Settings writes its keys under the Interface section of whichever file is current.
    Settings::write(Settings::TypeGraph, 2);
    QCOMPARE(readBytes(filePath("other.ini")), "[Interface]" + NewFileBreak + "TypeGraph=2" + NewFileBreak);
    Settings::setFilePathForTesting(QString());
    QCOMPARE(Settings::filePath(), QCoreApplication::applicationDirPath() + "/Koltra.ini");
}

// A failed Settings write throws ProfileError but leaves the values already in the file readable.
// IsShowNumber still reads its default of 1 because the failed write left no trace.
void TestProfileFile::settingsFailedWriteKeepsEarlierWrites()
{
    Settings::setFilePathForTesting(filePath());
    Settings::write(Settings::FirstColor, 255);
    Settings::write(Settings::SecondColor, 0);
    QVERIFY(QFile::setPermissions(filePath(), ReadOnly));
    QVERIFY_THROWS_EXCEPTION(ProfileError, Settings::write(Settings::IsShowNumber, 0));
    QCOMPARE(Settings::read(Settings::FirstColor), 255);
    QCOMPARE(Settings::read(Settings::SecondColor), 0);
    QCOMPARE(Settings::read(Settings::IsShowNumber), 1);
}

// A plain value holds red in its low byte, then green, then blue: 0x563412 is (0x12, 0x34, 0x56).
// A high byte of 0xFF marks a system colour, whose low byte is an index into palette roles; any
// other high byte, such as 1, is read as plain RGB.
void TestProfileFile::toColor_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<bool>("system");

    const QPalette palette = fixturePalette();
    QTest::newRow("red") << qint32(255) << QColor(255, 0, 0) << false;
    QTest::newRow("green") << qint32(0x00FF00) << QColor(0, 255, 0) << false;
    QTest::newRow("blue") << qint32(0xFF0000) << QColor(0, 0, 255) << false;
    QTest::newRow("white") << qint32(16777215) << QColor(255, 255, 255) << false;
    QTest::newRow("black") << qint32(0) << QColor(0, 0, 0) << false;
    QTest::newRow("byte order") << qint32(0x563412) << QColor(0x12, 0x34, 0x56) << false;
    QTest::newRow("high byte 1 is RGB") << qint32(0x010000FF) << QColor(255, 0, 0) << false;
    QTest::newRow("tooltip background") << qint32(-16777192) << palette.color(QPalette::Active, QPalette::ToolTipBase)
                                        << true;
    // Only the low byte is the index: 0x118 is read as 0x18 (24), the tooltip background.
    QTest::newRow("index in low byte only")
        << qint32(0xFF000118) << palette.color(QPalette::Active, QPalette::ToolTipBase) << true;
    // The fixture has no black, so black can only come from the fallback for an index that maps to
    // no role.
    QTest::newRow("index 25 is no colour") << qint32(0xFF000019) << QColor(Qt::black) << true;
    QTest::newRow("index past the last") << qint32(0xFF00001F) << QColor(Qt::black) << true;
    QTest::newRow("index 255") << qint32(-1) << QColor(Qt::black) << true;
}

void TestProfileFile::toColor()
{
    QFETCH(qint32, value);
    QFETCH(QColor, expected);
    QFETCH(bool, system);

    QCOMPARE(SystemColors::toColor(value, fixturePalette()), expected);
    // isSystemColor is true exactly for the rows whose high byte is 0xFF.
    QCOMPARE(SystemColors::isSystemColor(value), system);
}

void TestProfileFile::systemColorIndex_data()
{
    // The rows are named after the Windows system colour indices, each mapped to a palette group
    // and role. Caption colours and gray text take the Inactive or Disabled group, so the distinct
    // fixture colours catch a wrong group as well as a wrong role.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");

    QTest::newRow("COLOR_MENU") << 4 << int(QPalette::Active) << int(QPalette::Window);
    QTest::newRow("COLOR_WINDOW") << 5 << int(QPalette::Active) << int(QPalette::Base);
    QTest::newRow("COLOR_MENUTEXT") << 7 << int(QPalette::Active) << int(QPalette::WindowText);
    QTest::newRow("COLOR_WINDOWTEXT") << 8 << int(QPalette::Active) << int(QPalette::Text);
    QTest::newRow("COLOR_ACTIVECAPTION") << 2 << int(QPalette::Active) << int(QPalette::Highlight);
    QTest::newRow("COLOR_INACTIVECAPTION") << 3 << int(QPalette::Inactive) << int(QPalette::Highlight);
    QTest::newRow("COLOR_CAPTIONTEXT") << 9 << int(QPalette::Active) << int(QPalette::HighlightedText);
    QTest::newRow("COLOR_INACTIVECAPTIONTEXT") << 19 << int(QPalette::Inactive) << int(QPalette::HighlightedText);
    QTest::newRow("COLOR_APPWORKSPACE") << 12 << int(QPalette::Active) << int(QPalette::Mid);
    QTest::newRow("COLOR_HIGHLIGHT") << 13 << int(QPalette::Active) << int(QPalette::Highlight);
    QTest::newRow("COLOR_HIGHLIGHTTEXT") << 14 << int(QPalette::Active) << int(QPalette::HighlightedText);
    QTest::newRow("COLOR_BTNFACE") << 15 << int(QPalette::Active) << int(QPalette::Button);
    QTest::newRow("COLOR_BTNSHADOW") << 16 << int(QPalette::Active) << int(QPalette::Dark);
    QTest::newRow("COLOR_GRAYTEXT") << 17 << int(QPalette::Disabled) << int(QPalette::Text);
    QTest::newRow("COLOR_BTNTEXT") << 18 << int(QPalette::Active) << int(QPalette::ButtonText);
    QTest::newRow("COLOR_BTNHIGHLIGHT") << 20 << int(QPalette::Active) << int(QPalette::Light);
    QTest::newRow("COLOR_3DDKSHADOW") << 21 << int(QPalette::Active) << int(QPalette::Shadow);
    QTest::newRow("COLOR_3DLIGHT") << 22 << int(QPalette::Active) << int(QPalette::Midlight);
    QTest::newRow("COLOR_INFOTEXT") << 23 << int(QPalette::Active) << int(QPalette::ToolTipText);
    QTest::newRow("COLOR_INFOBK") << 24 << int(QPalette::Active) << int(QPalette::ToolTipBase);
    QTest::newRow("COLOR_HOTLIGHT") << 26 << int(QPalette::Active) << int(QPalette::Link);
    QTest::newRow("COLOR_MENUHILIGHT") << 29 << int(QPalette::Active) << int(QPalette::Highlight);
    QTest::newRow("COLOR_MENUBAR") << 30 << int(QPalette::Active) << int(QPalette::Window);
}

void TestProfileFile::systemColorIndex()
{
    QFETCH(int, index);
    QFETCH(int, group);
    QFETCH(int, role);

    const QPalette palette = fixturePalette();
    const QColor expected = palette.color(QPalette::ColorGroup(group), QPalette::ColorRole(role));
    // Builds the system form of the index, e.g. 24 becomes 0xFF000018.
    QCOMPARE(SystemColors::toColor(qint32(0xFF000000u | quint32(index)), palette), expected);
}

void TestProfileFile::toValue_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<qint32>("value");

    QTest::newRow("red") << QColor(Qt::red) << qint32(255);
    QTest::newRow("white") << QColor(Qt::white) << qint32(16777215);
    QTest::newRow("black") << QColor(Qt::black) << qint32(0);
    QTest::newRow("byte order") << QColor(0x12, 0x34, 0x56) << qint32(0x563412);
    // Alpha is dropped, so a translucent red is stored like an opaque one.
    QTest::newRow("alpha ignored") << QColor(255, 0, 0, 100) << qint32(255);
}

void TestProfileFile::toValue()
{
    QFETCH(QColor, color);
    QFETCH(qint32, value);

    QCOMPARE(SystemColors::toValue(color), value);
    QVERIFY(!SystemColors::isSystemColor(value));
    // The value must not be a system colour, and it must convert back to the same colour. rgb()
    // always has an alpha of 255, so the alpha row passes.
    QCOMPARE(SystemColors::toColor(value, fixturePalette()).rgb(), color.rgb());
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, and the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
