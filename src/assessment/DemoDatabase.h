#pragma once

#include <QtGlobal>

class Database;

// The demonstration database of a new installation: one logical database without a password, holding one group of
// eight members in which every participant has completed a pass. The passes are fixed answers run through the
// program's own pass and scoring, so the stored rows are exactly what real passes would leave.
namespace DemoDatabase {

// Adds the demonstration database to the store and returns its DB_ID. The store is not checked for an earlier one.
qint32 create(Database& db);

} // namespace DemoDatabase
