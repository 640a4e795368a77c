#include "store/SuperJournals.h"

#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <sqlite3.h>

namespace SuperJournals {

namespace {

// Whether a rollback journal still needs the super-journal: it begins with a journal header (a finished journal has
// its header zeroed, and SQLite never plays it back) and holds the super-journal's name, which SQLite keeps near its
// end.
bool needs(const QString& journal, const QByteArray& superJournal)
{
    static const QByteArray header("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    constexpr qint64 Tail = 64 * 1024;
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly))
        return true; // what cannot be read is taken to need it
    if (file.read(header.size()) != header)
        return false;
    if (file.size() > Tail)
        file.seek(file.size() - Tail);
    return file.readAll().contains(superJournal);
}

} // namespace

int removeStale(Database& db, const QString& folder)
{
    const QDir dir(folder);
    // SQLite names them after the main file: "-mj", six hex digits, a 9 and two more.
    static const QRegularExpression pattern(QStringLiteral("^.+\\.DAT-mj[0-9A-F]{6}9[0-9A-F]{2}$"));
    QStringList candidates;
    for (const QFileInfo& entry : dir.entryInfoList({QStringLiteral("*-mj*")}, QDir::Files | QDir::Hidden)) {
        if (pattern.match(entry.fileName()).hasMatch())
            candidates << entry.absoluteFilePath();
    }
    if (candidates.isEmpty())
        return 0;

    // An exclusive transaction locks every attached file at once, after playing back what a crash left hot.
    sqlite3* handle = db.handle();
    if (sqlite3_exec(handle, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 0; // another copy is writing: next time
    const auto release = qScopeGuard([handle] { sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr); });
    const QFileInfoList journals = dir.entryInfoList({QStringLiteral("*-journal")}, QDir::Files | QDir::Hidden);
    int removed = 0;
    for (const QString& candidate : std::as_const(candidates)) {
        const QByteArray fileName = QFile::encodeName(QFileInfo(candidate).fileName());
        bool needed = false;
        for (const QFileInfo& journal : journals)
            needed = needed || needs(journal.absoluteFilePath(), fileName);
        if (!needed && QFile::remove(candidate))
            ++removed;
    }
    return removed;
}

} // namespace SuperJournals
