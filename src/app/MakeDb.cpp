// Lays out the database folder of an installation: creates the folder given on the command line and any of the
// five table files missing in it, each with its empty table. Existing files are left as they are. A folder that had
// no table file at all is a new installation: it also gets the demonstration database.
#include "assessment/DemoDatabase.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: koltra-makedb <folder>\n");
        return 2;
    }
    const QString folder = args.at(1);
    const bool fresh = QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files).isEmpty();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    try {
        Database db;
        db.connect(folder);
        if (fresh)
            DemoDatabase::create(db);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        // A new folder is left as it was found, not with half a demonstration that the next run would keep.
        if (fresh) {
            for (const QString& file : QDir(folder).entryList({QStringLiteral("*.DAT")}, QDir::Files))
                QFile::remove(QDir(folder).filePath(file));
        }
        return 1;
    }
    return 0;
}
