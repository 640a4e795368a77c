/*
 * Decides where the program reads its own files and keeps the user's data, and prepares that
 * place. choose takes the portable layout when the program folder holds the marker file, or holds
 * a DB folder and is writable; otherwise it takes the installed layout, reading program files from
 * ../share/koltra or, failing that, from the program folder. forThisProgram feeds choose with the
 * application's folder and its AppDataLocation. For the installed layout, prepareUserFolder makes
 * the private data folder and fills an empty DB from the demonstration tables through a staged
 * copy. current and setCurrent hold the choice for the whole process.
 */
#include "data/DataLocation.h"

#include "data/ProgramInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <optional>
#include <stdexcept>

namespace DataLocation {

namespace {

const QString DbName = QStringLiteral("DB");

// Only regular files matching *.DAT count as table files, so a DB folder holding anything else
// counts as having no tables.
QStringList tableFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files);
}

// The message is `what`, a colon, a line break and the path in the platform's separators.
[[noreturn]] void fail(const QString& what, const QString& path)
{
    throw std::runtime_error(QStringLiteral("%1:\n%2").arg(what, QDir::toNativeSeparators(path)).toStdString());
}

void makePrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    // The parent chain gets default permissions; only the last folder is made readable, writable
    // and searchable by its owner alone.
    const bool made = QDir().mkpath(info.absolutePath()) &&
                      QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!made && !QFileInfo(path).isDir()) // another copy of the program may have just made it
        fail(QStringLiteral("Не удалось создать папку данных"), path);
}

// Copies the demonstration's table files into a new folder beside `target` and puts it in place as `target`.
void copyDemonstration(const QString& demo, const QString& target)
{
    // The staging folder shares the target's parent folder, so the final step is a rename within
    // one folder. Any throw below unwinds through its destructor, which removes the staging folder
    // and its half copy.
    QTemporaryDir staging(target + QStringLiteral(".new-XXXXXX")); // made readable by the user only
    if (!staging.isValid())
        fail(QStringLiteral("Не удалось создать папку базы данных"), target);
    const QStringList files = tableFiles(demo);
    for (const QString& name : files) {
        const QString copy = QDir(staging.path()).filePath(name);
        // Each copy is narrowed to owner read and write; a failed copy or permission change throws
        // at once.
        if (!QFile::copy(QDir(demo).filePath(name), copy) ||
            !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner))
            fail(QStringLiteral("Не удалось скопировать демонстрационную базу в папку"), target);
    }
    // An empty DB folder gives way to the copy; one holding other files gets the table files one by one.
    QDir().rmdir(target);
    // rmdir above removes the target only when it is empty, so reaching this test means no DB
    // folder, or an empty one, stood there.
    if (!QFileInfo(target).exists()) {
        if (QDir().rename(staging.path(), target)) {
            // The renamed folder is now DB itself and must outlive the staging object.
            staging.setAutoRemove(false);
            return;
        }
        // A failed rename that left table files in the target means another process filled it;
        // only a failure with no table files throws.
        if (!tableFiles(target).isEmpty())
            return; // another copy of the program got there first
        fail(QStringLiteral("Не удалось создать папку базы данных"), target);
    }
    // The target holds other files: each table file moves in by itself, and the staging folder is
    // removed on return.
    for (const QString& name : files) {
        if (!QFile::rename(QDir(staging.path()).filePath(name), QDir(target).filePath(name)))
            fail(QStringLiteral("Не удалось скопировать демонстрационную базу в папку"), target);
    }
}

// A function-local static: it is built on first use and stays empty until setCurrent.
std::optional<Places>& currentPlaces()
{
    static std::optional<Places> places;
    return places;
}

} // namespace

QString Places::databaseFolder() const
{
    return QDir(dataDir).filePath(DbName);
}

QString Places::settingsFile() const
{
    return QDir(dataDir).filePath(QStringLiteral("Koltra.ini"));
}

QString Places::helpFile() const
{
    return QDir(filesDir).filePath(ProgramInfo::HelpFile);
}

QString Places::instructionFile() const
{
    return QDir(filesDir).filePath(QStringLiteral("Instruct.rtf"));
}

QString Places::templateFile() const
{
    return QDir(filesDir).filePath(QStringLiteral("Templates/Koltra.xlt"));
}

QString Places::demoDatabaseFolder() const
{
    return QDir(filesDir).filePath(DbName);
}

Places portable(const QString& folder)
{
    // The program, data and files folders are all the same folder.
    return Places{Mode::Portable, folder, folder, folder};
}

Places choose(const QString& programDir, const QString& userDataDir, bool programDirWritable)
{
    const QDir program(programDir);
    // The marker alone is enough; a DB folder also needs a writable program folder. For example, a
    // read-only program folder holding DB and no marker gives the installed layout.
    if (QFileInfo(program.filePath(QLatin1String(PortableMarker))).exists() ||
        (QFileInfo(program.filePath(DbName)).isDir() && programDirWritable))
        return portable(programDir);
    // For a program in /usr/bin this cleans to /usr/share/koltra.
    const QString shared = QDir::cleanPath(program.filePath(QStringLiteral("../share/koltra")));
    return Places{Mode::Installed, programDir, userDataDir, QFileInfo(shared).isDir() ? shared : programDir};
}

bool isWritableFolder(const QString& folder)
{
    // A real file rather than the permission bits: on Windows the bits of a folder say nothing of its ACL.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".koltra-XXXXXX")));
    // open() creates the file under a unique name; the object removes it again when it goes out of
    // scope.
    return probe.open();
}

Places forThisProgram()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    const bool candidate = QFileInfo(QDir(programDir).filePath(DbName)).isDir();
    // The probe file is only made when DB is present, because only then is writability asked.
    return choose(programDir, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                  candidate && isWritableFolder(programDir));
}

void prepareUserFolder(const Places& places)
{
    if (places.mode != Mode::Installed)
        return;
    // An empty path means no writable location was found for the user's data.
    if (places.dataDir.isEmpty())
        throw std::runtime_error("Не удалось определить папку данных пользователя.");
    makePrivateFolder(places.dataDir);
    const QString target = places.databaseFolder();
    // A DB folder with at least one table file is left as it is.
    if (QFileInfo(target).isDir() && !tableFiles(target).isEmpty())
        return;
    copyDemonstration(places.demoDatabaseFolder(), target);
}

const Places& current()
{
    if (currentPlaces())
        return *currentPlaces();
    static Places unset;
    // With nothing set, this static is reassigned on each call, so the reference always reflects
    // the application's folder.
    unset = portable(QCoreApplication::applicationDirPath());
    return unset;
}

void setCurrent(const Places& places)
{
    currentPlaces() = places;
}

} // namespace DataLocation
