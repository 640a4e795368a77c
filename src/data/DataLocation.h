#pragma once

#include <QString>

// Where the program finds its own files and keeps the user's data.
//
// Portable: the executable's folder holds a file named `portable`, or it is writable and holds a DB folder. DB/,
// Koltra.ini, the help, the instruction and the workbook template all sit beside the executable, as in the build's
// program folder.
//
// Installed (any other folder, e.g. /usr/bin): the program's own files are read from <prefix>/share/koltra, found
// from the executable as ../share/koltra (or, when that is absent, from the executable's folder itself: a read-only
// program folder); the user's DB/ and Koltra.ini live in the user's data folder (QStandardPaths::AppDataLocation:
// ~/.local/share/Brevant/Koltra on Linux, the roaming AppData on Windows). Koltra.ini sits beside DB there, as in a
// program folder, so that the one folder the About window names holds everything of the user's.
namespace DataLocation {

enum class Mode
{
    Portable,
    Installed
};

struct Places
{
    Mode mode = Mode::Portable;
    QString programDir; // the executable's folder
    QString dataDir;    // holds DB/ and Koltra.ini
    QString filesDir;   // holds Koltra.html, Instruct.rtf, Templates/Koltra.xlt and, installed, the demonstration DB/

    QString databaseFolder() const; // dataDir/DB
    QString settingsFile() const;   // dataDir/Koltra.ini
    QString helpFile() const;
    QString instructionFile() const;
    QString templateFile() const;
    // The table files a new user's DB folder starts with: filesDir/DB.
    QString demoDatabaseFolder() const;
};

inline constexpr char PortableMarker[] = "portable";

// Everything in `folder`: the portable layout.
Places portable(const QString& folder);
// The choice for an executable in `programDir`, with `userDataDir` as the user's data folder; `programDirWritable`
// is only asked when the folder holds DB and no marker.
Places choose(const QString& programDir, const QString& userDataDir, bool programDirWritable);
// A file can be made in `folder` (and is removed again): what the user running the program may do there.
bool isWritableFolder(const QString& folder);
// The choice for this process: the application's folder and its AppDataLocation.
Places forThisProgram();

// Installed: makes the user's data folder (readable by the user only) and, while its DB folder holds no table
// file, fills DB with a copy of the demonstration database, made in a temporary folder and renamed, so a half copy
// never stands as DB. Data already there is never touched. Portable: nothing. Throws std::runtime_error with a
// Russian message naming the folder on failure.
void prepareUserFolder(const Places& places);

// The places the running program uses: portable in the application's folder until set.
const Places& current();
void setCurrent(const Places& places);

} // namespace DataLocation
