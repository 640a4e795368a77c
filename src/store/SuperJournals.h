#pragma once

#include <QString>

class Database;

// A write that spans several table files goes through a super-journal ("DB.DAT-mj…") that names the files' rollback
// journals. SQLite removes it after the commit; a crash between the journals' removal and its own leaves it behind
// for good, since no rollback ever looks for it again.
namespace SuperJournals {

// Removes the super-journals of `folder` that no live rollback journal there names (one with its header in place). It works only while the connection
// holds every table file exclusively: then no other copy of the program is between writing a super-journal and
// naming it in its journals, and SQLite has already played back any journal left hot by a crash (a journal that
// still names a super-journal keeps it). When another copy holds a file, nothing is removed this time. Returns how
// many files were removed.
int removeStale(Database& db, const QString& folder);

} // namespace SuperJournals
