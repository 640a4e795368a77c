#pragma once

#include "data/DataLocation.h"

#include <QString>

// From launch to the end of the main window: splash, the user's data folder when installed, data module on the DB
// folder of `places`, database chooser, main window. Returns the program's exit code.
int runProgram(const DataLocation::Places& places);
// A portable program folder.
int runProgram(const QString& programDir);
