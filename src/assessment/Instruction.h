#pragma once

#include <QByteArray>
#include <QString>

// The instruction shown before every pass, on the desktop and on the members' phones: Instruct.rtf among the program's
// own files (DataLocation), read with a bound on its size.
namespace Instruction {

QString path(const QString& programDir);
// The file's bytes. Raises std::runtime_error with a Russian message naming the file when it cannot be read or is
// larger than the RTF reader takes.
QByteArray read(const QString& path);

} // namespace Instruction
